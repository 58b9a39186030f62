#pragma once

#include "AboutScreen/InfoComponent.h"
#include "PluginProcessor.h"
#include "UI/InsufficientOpenGLSupport.h"
#include "UI/Quorvane_analyzer_component.h"
#include "UI/ToggleBox.h"
#include "presets/PluginPresetComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** The plug-in window: the preset bar, the analyser display, the five knobs,
    the six switches, the sixteen channel buttons, the channel-pair label, the
    logo with its link, the resize corner, the about overlay and the notice
    shown when the display finds no OpenGL 3. */
class QuorvaneAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::Timer,
                                     public juce::AsyncUpdater,
                                     public juce::Button::Listener,
                                     public juce::Slider::Listener,
                                     public juce::ComboBox::Listener
{
public:
    explicit QuorvaneAudioProcessorEditor (QuorvaneAudioProcessor& processor);
    ~QuorvaneAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void timerCallback() override;
    void handleAsyncUpdate() override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    /** Called by the processor's prepareToPlay while the editor is open. */
    void set_sample_rate (double sample_rate);

    /** Called by the processor's processBlock on the audio thread, under the
        processor's callback lock. */
    void update_auto_range (int num_samples);

    /** The channel button of analyser slot i (0 to 15). */
    juce::TextButton& channel_button (int slot) const;

    static constexpr int default_width = 872;
    static constexpr int default_height = 400;

private:
    friend struct EditorTestAccess;

    void make_children();

    /** Switching to manual: by the user, the range shown becomes the manual one;
        otherwise the stored levels are shown. */
    void keep_shown_range_as_manual();
    void show_stored_manual_range();

    juce::ComponentBoundsConstrainer size_limits;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> slider_attachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> button_attachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ComboBoxAttachment> combo_box_attachments;
    QuorvaneAudioProcessor& processor;

    std::unique_ptr<juce::Label> channel_pair_label;
    std::unique_ptr<juce::TextButton> channel_button_0, channel_button_3, channel_button_2, channel_button_1,
        channel_button_7, channel_button_6, channel_button_5, channel_button_4,
        channel_button_c, channel_button_8, channel_button_b, channel_button_a,
        channel_button_9, channel_button_f, channel_button_e, channel_button_d;
    std::unique_ptr<quillet::Quorvane_analyzer_component> analyzer;
    std::unique_ptr<juce::Label> block_size_label, refresh_label;
    std::unique_ptr<juce::Slider> refresh_slider, block_size_slider;
    std::unique_ptr<juce::Label> average_label;
    std::unique_ptr<juce::Slider> average_slider;
    std::unique_ptr<juce::Label> min_db_label;
    std::unique_ptr<juce::Slider> min_db_slider;
    std::unique_ptr<juce::Label> max_db_label;
    std::unique_ptr<juce::Slider> max_db_slider;
    std::unique_ptr<juce::Label> channel_grid_label;
    std::unique_ptr<juce::ResizableCornerComponent> resizer;
    std::unique_ptr<PluginPresetComponent> preset_bar;
    std::unique_ptr<juce::TextButton> about_button;
    std::unique_ptr<juce::HyperlinkButton> site_link;
    std::unique_ptr<juce::Label> channel_mode_label;
    std::unique_ptr<ToggleBox> channel_mode_box;
    std::unique_ptr<juce::Label> graph_label, range_label;
    std::unique_ptr<ToggleBox> range_box, graph_box;
    std::unique_ptr<juce::Label> spectro_label;
    std::unique_ptr<ToggleBox> spectro_box;
    std::unique_ptr<InsufficientOpenGLSupport> opengl_notice;
    std::unique_ptr<InfoComponent> about_overlay;
    std::unique_ptr<juce::Label> peaks_label;
    std::unique_ptr<ToggleBox> peaks_box;
    std::unique_ptr<juce::Label> log_base_label;
    std::unique_ptr<ToggleBox> log_base_box;
    std::unique_ptr<juce::Drawable> drawable1;

    /** The channel buttons by slot index. */
    std::array<juce::TextButton*, 16> channel_buttons {};

    /** The display's OpenGL surface is a window of its own, above everything
        painted over it: while the about overlay is shown the display is
        hidden, or the surface would hide most of the overlay. */
    struct OverlayWatcher : juce::ComponentListener
    {
        explicit OverlayWatcher (QuorvaneAudioProcessorEditor& e) : editor (e) {}
        void componentVisibilityChanged (juce::Component& overlay) override;
        QuorvaneAudioProcessorEditor& editor;
    };
    OverlayWatcher overlay_watcher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvaneAudioProcessorEditor)
};
