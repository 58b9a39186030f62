#include "vq_debugging/MessageBoxes.h"

#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace vq
{
namespace
{
    using BoxKey = std::pair<juce::String, juce::String>;

    /** The boxes that are open, by title and message. A host that restores one
        damaged state after another would otherwise stack a box for each. */
    class OpenBoxes
    {
    public:
        /** False when a box with this title and message is already open. */
        bool add (const BoxKey& key)
        {
            const std::lock_guard<std::mutex> guard (mutex);
            return keys.insert (key).second;
        }

        void remove (const BoxKey& key)
        {
            const std::lock_guard<std::mutex> guard (mutex);
            keys.erase (key);
        }

        size_t size()
        {
            const std::lock_guard<std::mutex> guard (mutex);
            return keys.size();
        }

    private:
        std::mutex mutex;
        std::set<BoxKey> keys;
    };

    OpenBoxes& open_boxes()
    {
        static OpenBoxes boxes;
        return boxes;
    }

    void open_or_print (const BoxKey& key,
                        const std::function<void (std::function<void()>)>& open,
                        const std::function<void()>& not_shown)
    {
        // Without a display the framework's windows ask for a monitor area that
        // does not exist, and the process dies: the text is all that can go out.
        if (! desktop_has_display() || ! open_boxes().add (key))
        {
            print_framed (key.first, key.second);

            if (not_shown)
                not_shown();

            return;
        }

        auto done = std::make_shared<std::once_flag>();

        open ([key, done]
        {
            std::call_once (*done, [&] { open_boxes().remove (key); });
        });
    }
} // namespace

bool desktop_has_display()
{
    // The framework opens its X connection once, when the desktop is first
    // asked for; without a server it keeps no display and lists no monitors,
    // so this reads the framework's own state and never talks to X itself.
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        if (! display.totalArea.isEmpty())
            return true;

    return false;
}

void print_framed (const juce::String& title, const juce::String& text)
{
    std::clog << "***** " << title << " *****" << std::endl
              << text << std::endl;
}

bool post_box (const juce::String& title,
               const juce::String& message,
               std::function<void (std::function<void()>)> open,
               std::function<void()> not_shown)
{
    // Callers include the audio and render threads, which may be holding up the
    // message thread itself: the box is posted, never waited for, and the
    // desktop is looked at only on the message thread.
    const bool posted = juce::MessageManager::callAsync ([key = BoxKey { title, message },
                                                          open = std::move (open),
                                                          not_shown = std::move (not_shown)]
    {
        open_or_print (key, open, not_shown);
    });

    if (! posted)
        print_framed (title, message);

    return posted;
}

void show_warning_box (const juce::String& title, const juce::String& message, const juce::String& button_text)
{
    post_box (title, message, [title, message, button_text] (std::function<void()> closed)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, button_text, nullptr,
                                                juce::ModalCallbackFunction::create ([closed] (int) { closed(); }));
    });
}

size_t detail::num_open_boxes()
{
    return open_boxes().size();
}
} // namespace vq
