#pragma once

/** The maker's logo, an SVG document of its own (view box 256 x 256, every
    shape filled grey): drawn by the editor and by the about screen. */
extern const char* const maker_logo_svg;
