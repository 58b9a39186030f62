#include "KnobArtwork.h"

#include <cmath>
#include <vector>

namespace vq
{
namespace
{
    using Point = juce::Point<float>;
    using Points = std::vector<Point>;

    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float degrees (float d) { return d * pi / 180.0f; }

    const Point pivot { 24.0f, 26.0f };
    const Point disc_centre { 24.0f, 26.16f };

    /** Where the pointer points in the artwork's own orientation. */
    constexpr float pointer_direction = degrees (225.0f);

    /** Half the angle that one notch of the knob's edge takes. */
    constexpr float notch_half_angle = degrees (16.0f);

    juce::Path closed (const Points& points)
    {
        juce::Path path;
        path.startNewSubPath (points.front());
        for (size_t i = 1; i < points.size(); ++i)
            path.lineTo (points[i]);
        path.closeSubPath();
        return path;
    }

    /** The path filled by the even-odd rule, so an outline inside another is a hole. */
    juce::Path with_holes (juce::Path path)
    {
        path.setUsingNonZeroWinding (false);
        return path;
    }

    /** Six arcs around the pivot from 227 to 133 degrees through 12 o'clock,
        41 degrees each with 4-degree gaps. Their outer edge grows from 24 to
        26 units along the way, so the ring widens towards the maximum. */
    juce::Path make_scale_ring()
    {
        constexpr float first = 227.0f, segment = 41.0f, gap = 4.0f;
        constexpr float inner = 19.6f, outer_first = 24.0f, outer_last = 26.0f;
        constexpr float span = 6.0f * segment + 5.0f * gap;
        constexpr int steps = 10;

        const auto outer = [] (float a) { return outer_first + (outer_last - outer_first) * (a - first) / span; };

        juce::Path ring;
        for (int i = 0; i < 6; ++i)
        {
            const float from = first + (float) i * (segment + gap);
            Points points;

            for (int j = 0; j <= steps; ++j)
            {
                const float a = from + segment * (float) j / (float) steps;
                points.push_back (pivot.getPointOnCircumference (outer (a), degrees (a)));
            }

            for (int j = steps; j >= 0; --j)
                points.push_back (pivot.getPointOnCircumference (inner, degrees (from + segment * (float) j / (float) steps)));

            ring.addPath (closed (points));
        }
        return ring;
    }

    /** A closed outline around the disc centre, clockwise: a circle of
        `radius` with six rounded notches 60 degrees apart, one of them at the
        pointer, reaching in to `notch_radius`. A positive `pointer_radius`
        puts a straight-sided point there instead of the notch, reaching out
        (a tip) or in (an inlet) to that radius, its sides leaving the circle
        `pointer_half_angle` either side of the pointer. */
    Points notched_outline (float radius, float notch_radius, float pointer_radius = 0.0f, float pointer_half_angle = 0.0f)
    {
        const bool has_pointer = pointer_radius > 0.0f;
        const float begin = has_pointer ? pointer_half_angle : 0.0f;
        const float end = 2.0f * pi - begin;
        constexpr float step = degrees (2.0f);
        const int steps = (int) std::ceil ((end - begin) / step);

        Points points;
        for (int i = 0; i < steps + (has_pointer ? 1 : 0); ++i)
        {
            const float offset = begin + (end - begin) * (float) i / (float) steps;
            const float nearest = std::round (offset / degrees (60.0f));
            const float d = offset - nearest * degrees (60.0f);
            const bool notch_at_pointer = ((int) nearest % 6) == 0;

            float r = radius;
            if (std::abs (d) < notch_half_angle && ! (has_pointer && notch_at_pointer))
                r -= (radius - notch_radius) * 0.5f * (1.0f + std::cos (pi * d / notch_half_angle));

            points.push_back (disc_centre.getPointOnCircumference (r, pointer_direction + offset));
        }

        if (has_pointer)
            points.push_back (disc_centre.getPointOnCircumference (pointer_radius, pointer_direction));

        return points;
    }

    /** The clockwise outline moved `distance` towards its inside, corners
        mitred (a mitre is held to four times the distance). */
    Points moved_inwards (const Points& points, float distance)
    {
        const auto inward_normal = [] (Point from, Point to)
        {
            const auto edge = to - from;
            const auto length = edge.getDistanceFromOrigin();
            return length > 0.0f ? Point (-edge.y / length, edge.x / length) : Point();
        };

        const size_t n = points.size();
        Points moved;
        moved.reserve (n);

        for (size_t i = 0; i < n; ++i)
        {
            const auto previous = points[(i + n - 1) % n], here = points[i], next = points[(i + 1) % n];
            const auto n1 = inward_normal (previous, here), n2 = inward_normal (here, next);
            auto mitre = n1 + n2;
            const auto length = mitre.getDistanceFromOrigin();
            mitre = length > 1.0e-6f ? mitre / length : n1;
            const float cosine = juce::jmax (0.25f, mitre.getDotProduct (n1));
            moved.push_back (here + mitre * (distance / cosine));
        }
        return moved;
    }

    /** A bar with round ends lying along the pointer from one radius to another. */
    juce::Path pointer_bar (float from_radius, float to_radius, float width)
    {
        juce::Path bar;
        bar.addRoundedRectangle (-0.5f * width, -to_radius, width, to_radius - from_radius, 0.5f * width);
        bar.applyTransform (juce::AffineTransform::rotation (pointer_direction).translated (disc_centre));
        return bar;
    }

    /** An ellipse lying along the pointer from one radius to another. */
    juce::Path pointer_spot (float from_radius, float to_radius, float width)
    {
        juce::Path spot;
        spot.addEllipse (-0.5f * width, -to_radius, width, to_radius - from_radius);
        spot.applyTransform (juce::AffineTransform::rotation (pointer_direction).translated (disc_centre));
        return spot;
    }

    juce::Path circle (float x, float y, float size)
    {
        juce::Path path;
        path.addEllipse (x, y, size, size);
        return path;
    }

    juce::Path ring_around_discs (float inner_radius, float outer_radius)
    {
        juce::Path ring;
        ring.addEllipse (juce::Rectangle<float> (2.0f * outer_radius, 2.0f * outer_radius).withCentre (disc_centre));
        ring.addEllipse (juce::Rectangle<float> (2.0f * inner_radius, 2.0f * inner_radius).withCentre (disc_centre));
        return with_holes (ring);
    }

    juce::FillType gradient (juce::uint32 first, Point from, juce::uint32 last, Point to, bool radial,
                             std::initializer_list<std::pair<double, juce::uint32>> stops = {})
    {
        juce::ColourGradient g (juce::Colour (first), from, juce::Colour (last), to, radial);
        for (const auto& [proportion, colour] : stops)
            g.addColour (proportion, juce::Colour (colour));
        return juce::FillType (g);
    }

    juce::FillType linear (juce::uint32 first, Point from, juce::uint32 last, Point to,
                           std::initializer_list<std::pair<double, juce::uint32>> stops = {})
    {
        return gradient (first, from, last, to, false, stops);
    }

    juce::FillType radial (juce::uint32 first, Point centre, juce::uint32 last, Point edge,
                           std::initializer_list<std::pair<double, juce::uint32>> stops = {})
    {
        return gradient (first, centre, last, edge, true, stops);
    }

    juce::FillType colour (juce::uint32 argb) { return juce::FillType (juce::Colour (argb)); }
} // namespace

LookAndFeel::KnobArtwork::KnobArtwork()
{
    const auto ring = make_scale_ring();
    layers[1] = { ring, linear (0xff991a37, { 0.0f, 20.62f }, 0xffee2924, { 48.0f, 20.62f }) };
    layers[2] = { ring, colour (0xff818181) };

    juce::Path bar;
    bar.addRoundedRectangle (9.0f, 40.7f, 30.0f, 7.3f, 2.5f);
    layers[3] = { bar, colour (0xff4e4e4e) };

    // The bezel the knob sits in.
    layers[4] = { circle (6.0f, 8.156f, 36.0f),
                  linear (0xff414141, { 24.0f, 8.156f }, 0xff1a1a1a, { 24.0f, 44.156f }, { { 0.5, 0xff818181 } }) };
    layers[5] = { circle (6.545f, 8.701f, 34.91f), linear (0xff010101, { 24.0f, 8.701f }, 0xff1a1a1a, { 24.0f, 43.611f }) };
    layers[6] = { circle (7.636f, 9.793f, 32.728f), radial (0xff272626, { 24.137f, 16.884f }, 0xff010101, { -1.501f, 16.884f }) };
    layers[7] = { ring_around_discs (15.8f, 16.4f), linear (0xff333333, { 24.0f, 9.794f }, 0xff010101, { 24.0f, 42.521f }) };

    // The knob: body and top with six notches, a rim around the top that
    // runs out into the pointer's housing, the pointer and its highlights.
    layers[9] = { closed (notched_outline (13.6f, 12.0f)),
                  radial (0xff333333, { 23.941f, 26.215f }, 0xff070707, { 33.613f, 35.887f }) };
    layers[10] = { closed (notched_outline (11.5f, 9.3f)),
                   radial (0xff414141, { 23.535f, 22.409f }, 0xff1a1a1a, { 34.029f, 32.902f }) };

    const auto rim_inner = notched_outline (11.5f, 9.3f, 2.7f, degrees (12.0f));
    auto rim = closed (notched_outline (12.0f, 9.8f, 15.3f, degrees (14.0f)));
    rim.addPath (closed (rim_inner));
    layers[11] = { with_holes (rim), linear (0xff0f0f0f, { 32.133f, 18.023f }, 0xff272626, { 13.201f, 36.955f }) };

    layers[12] = { pointer_bar (3.3f, 14.7f, 2.8f),
                   radial (0xfff27aa2, { 13.556f, 36.601f }, 0xfff4867d, { 17.442f, 40.487f }) };
    layers[13] = { pointer_bar (3.8f, 14.2f, 2.0f),
                   radial (0xffb31e40, { 13.944f, 36.213f }, 0xfff04939, { 17.427f, 39.696f }, { { 0.9962, 0xfff04939 } }) };
    layers[14] = { pointer_bar (3.8f, 8.9f, 1.2f),
                   radial (0xffef3f30, { 17.844f, 32.228f }, 0xfff5825d, { 21.196f, 35.579f }) };
    layers[15] = { pointer_spot (8.7f, 9.7f, 1.0f), colour (0xffb41e40) };
    layers[16] = { pointer_spot (8.2f, 9.2f, 1.0f),
                   radial (0xfff27aa2, { 17.923f, 32.234f }, 0xfff4867d, { 18.768f, 33.079f }) };
    layers[17] = { pointer_spot (4.4f, 6.0f, 0.8f), colour (0x54ffffff) };
    layers[18] = { pointer_spot (11.6f, 14.2f, 0.8f), colour (0x54ffffff) };

    auto highlight = closed (rim_inner);
    highlight.addPath (closed (moved_inwards (rim_inner, 0.6f)));
    layers[19] = { with_holes (highlight),
                   linear (0xff676767, { 24.002f, 14.731f }, 0xff1a1a1a, { 24.002f, 37.578f }, { { 0.9962, 0xff1a1a1a } }) };
}

juce::AffineTransform LookAndFeel::KnobArtwork::turn (float pointer_angle)
{
    // The artwork points to 225 degrees: turning it by the angle less 225
    // degrees, one turn on, brings its pointer there.
    const auto angle = (float) ((double) pointer_angle + 2.356194490192345);
    return juce::AffineTransform::rotation (angle, pivot_x, pivot_y);
}

void LookAndFeel::KnobArtwork::draw_scale (juce::Graphics& g, float from, float to)
{
    const auto lit = [&] (int number, float start, float finish)
    {
        juce::Graphics::ScopedSaveState state (g);
        sector.clear();
        sector.addPieSegment (-6.0f, -4.0f, 60.0f, 60.0f, start, finish, 0.0f);
        g.reduceClipRegion (sector);
        g.setFillType (layers[(size_t) number].fill);
        g.fillPath (layers[(size_t) number].outline);
    };

    lit (1, from, to);
    lit (2, to, from + 2.0f * pi);

    g.setFillType (layers[3].fill);
    g.fillPath (layers[3].outline);
}

void LookAndFeel::KnobArtwork::draw_knob (juce::Graphics& g, float pointer_angle) const
{
    const auto turned = turn (pointer_angle);

    // Body and top: the notches turn, the light on them stays.
    for (int number : { 9, 10 })
    {
        g.setFillType (layers[(size_t) number].fill);
        g.fillPath (layers[(size_t) number].outline, turned);
    }

    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (turned);
        for (int number = 11; number <= 18; ++number)
        {
            g.setFillType (layers[(size_t) number].fill);
            g.fillPath (layers[(size_t) number].outline);
        }
    }

    g.setFillType (layers[19].fill);
    g.fillPath (layers[19].outline, turned);
}
} // namespace vq
