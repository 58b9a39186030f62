#include "vq_debugging/MessageBoxes.h"

namespace vq
{
void show_warning_box (const juce::String& title, const juce::String& message, const juce::String& button_text)
{
    // Callers include the audio and render threads, which may be holding up the
    // message thread itself: the box is posted, never waited for.
    juce::MessageManager::callAsync ([title, message, button_text]
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, button_text, nullptr, nullptr);
    });
}
} // namespace vq
