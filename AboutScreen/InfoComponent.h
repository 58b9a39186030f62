#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The about screen: product name and version, the maker's links and logo,
    the VST credit and the support link. It lies over the editor while shown;
    its "X" fades it out. */
class InfoComponent : public juce::Component,
                      public juce::Button::Listener,
                      public juce::Label::Listener
{
public:
    InfoComponent();
    ~InfoComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void labelTextChanged (juce::Label* label) override;

    static constexpr int default_width = 624;
    static constexpr int default_height = 440;

private:
    friend struct InfoComponentTestAccess;

    std::unique_ptr<juce::Label> vst_credit_label;
    std::unique_ptr<juce::HyperlinkButton> brand_link;
    std::unique_ptr<juce::HyperlinkButton> logo_link;
    std::unique_ptr<juce::Label> version_caption_label;
    std::unique_ptr<juce::Label> version_label;
    std::unique_ptr<juce::Label> product_name_label;
    std::unique_ptr<juce::TextButton> close_button;
    std::unique_ptr<juce::TextButton> support_button;
    std::unique_ptr<juce::Drawable> drawable1;
    std::unique_ptr<juce::Drawable> drawable2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoComponent)
};
