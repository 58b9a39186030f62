/*
 * Header-only accessor that reaches the editor's private members directly, so it compiles only
 * while the editor grants it that access. Each single accessor dereferences the editor's owning
 * pointer and returns a reference, so it is valid only while that child exists. The list functions
 * pair controls with names for table-driven tests. laid_out_children adds the sixteen channel
 * buttons to the named children, and labels filters that same list, so the two always agree on
 * which children exist.
 */
#pragma once

#include "UI/PluginEditor.h"

#include <utility>
#include <vector>

/** Reaches the editor's private children and settings. Header only. */
struct EditorTestAccess
{
    using Editor = QuorvaneAudioProcessorEditor;

    /* Dereferences without a check; the slider must already have been made by the editor. */
    static juce::Slider& block_size_slider (Editor& e) { return *e.block_size_slider; }
    static juce::Slider& refresh_slider (Editor& e) { return *e.refresh_slider; }
    static juce::Slider& average_slider (Editor& e) { return *e.average_slider; }
    static juce::Slider& min_db_slider (Editor& e) { return *e.min_db_slider; }
    static juce::Slider& max_db_slider (Editor& e) { return *e.max_db_slider; }

    /* Each switch is a ToggleBox; tests toggle them, e.g. through click. */
    static ToggleBox& channel_mode_box (Editor& e) { return *e.channel_mode_box; }
    static ToggleBox& range_box (Editor& e) { return *e.range_box; }
    static ToggleBox& graph_box (Editor& e) { return *e.graph_box; }
    static ToggleBox& spectro_box (Editor& e) { return *e.spectro_box; }
    static ToggleBox& peaks_box (Editor& e) { return *e.peaks_box; }
    static ToggleBox& log_base_box (Editor& e) { return *e.log_base_box; }

    static juce::Label& channel_pair_label (Editor& e) { return *e.channel_pair_label; }
    static juce::TextButton& about_button (Editor& e) { return *e.about_button; }
    static juce::HyperlinkButton& site_link (Editor& e) { return *e.site_link; }
    static juce::ResizableCornerComponent& resizer (Editor& e) { return *e.resizer; }
    /* The analyser display is held in the editor's analyzer member. */
    static quillet::Quorvane_analyzer_component& display (Editor& e) { return *e.analyzer; }
    /* Returned by non-const reference, so a test can read or change the limits that resizing
       obeys. */
    static juce::ComponentBoundsConstrainer& size_limits (Editor& e) { return e.size_limits; }
    /* The logo is the one child checked for null rather than dereferenced, so tests can ask
       whether it exists. */
    static bool has_logo (const Editor& e) { return e.drawable1 != nullptr; }
    static InsufficientOpenGLSupport& opengl_notice (Editor& e) { return *e.opengl_notice; }
    static InfoComponent& about_overlay (Editor& e) { return *e.about_overlay; }

    /* Counts all three attachment lists together; wait_for_attachments polls this until it reaches
       at least 11 (five sliders and six switches). */
    static int num_attachments (const Editor& e)
    {
        return e.slider_attachments.size() + e.button_attachments.size() + e.combo_box_attachments.size();
    }

    /** The five sliders in the order of their attachments. */
    static std::vector<std::pair<const char*, juce::Slider*>> sliders (Editor& e)
    {
        /* Each slider is paired with a fixed name string; the pairs follow the attachment order,
           not the order of the members in this struct. */
        return { { "blockSize", e.block_size_slider.get() }, { "refresh", e.refresh_slider.get() },
                 { "average", e.average_slider.get() }, { "minDb", e.min_db_slider.get() },
                 { "maxDb", e.max_db_slider.get() } };
    }

    /** The six switches with the parameter each is bound to. */
    static std::vector<std::pair<const char*, ToggleBox*>> switches (Editor& e)
    {
        /* The order here (graph, range, channel, ...) differs from the order of the single
           accessors above; tests iterating the list get this order. */
        return { { "graph", e.graph_box.get() }, { "range", e.range_box.get() },
                 { "channel", e.channel_mode_box.get() }, { "spectro", e.spectro_box.get() },
                 { "peaks", e.peaks_box.get() }, { "logBase", e.log_base_box.get() } };
    }

    /** The children that the layout places, by member name. */
    static std::vector<std::pair<juce::String, juce::Component*>> laid_out_children (Editor& e)
    {
        /* Each entry pairs a member's name with its raw pointer; a child that was never made
           appears as a null pointer. */
        std::vector<std::pair<juce::String, juce::Component*>> children {
            { "about_button", e.about_button.get() },
            { "analyzer", e.analyzer.get() },
            { "site_link", e.site_link.get() },
            { "block_size_label", e.block_size_label.get() },
            { "block_size_slider", e.block_size_slider.get() },
            { "refresh_label", e.refresh_label.get() },
            { "refresh_slider", e.refresh_slider.get() },
            { "average_label", e.average_label.get() },
            { "average_slider", e.average_slider.get() },
            { "max_db_label", e.max_db_label.get() },
            { "max_db_slider", e.max_db_slider.get() },
            { "min_db_label", e.min_db_label.get() },
            { "min_db_slider", e.min_db_slider.get() },
            { "graph_label", e.graph_label.get() },
            { "graph_box", e.graph_box.get() },
            { "range_label", e.range_label.get() },
            { "range_box", e.range_box.get() },
            { "channel_mode_label", e.channel_mode_label.get() },
            { "channel_mode_box", e.channel_mode_box.get() },
            { "spectro_label", e.spectro_label.get() },
            { "spectro_box", e.spectro_box.get() },
            { "peaks_label", e.peaks_label.get() },
            { "peaks_box", e.peaks_box.get() },
            { "log_base_label", e.log_base_label.get() },
            { "log_base_box", e.log_base_box.get() },
            { "channel_grid_label", e.channel_grid_label.get() },
            { "channel_pair_label", e.channel_pair_label.get() },
            { "resizer", e.resizer.get() },
        };

        /* toHexString gives one lowercase digit per channel, so the names run from
           channel_button_0 to channel_button_f; i = 10 gives "channel_button_a". */
        for (int i = 0; i < 16; ++i)
            children.emplace_back ("channel_button_" + juce::String::toHexString (i), &e.channel_button (i));

        return children;
    }

    /** The captions with their member names. */
    static std::vector<std::pair<juce::String, juce::Label*>> labels (Editor& e)
    {
        std::vector<std::pair<juce::String, juce::Label*>> found;
        /* dynamic_cast keeps only the Label children, e.g. channel_pair_label stays while every
           slider and button is skipped; a null entry is skipped too. */
        for (auto& [name, child] : laid_out_children (e))
            if (auto* label = dynamic_cast<juce::Label*> (child))
                found.emplace_back (name, label);
        return found;
    }
};
