#pragma once

#include <QStringList>

namespace tallivo {

// Registers the bundled Roboto Condensed and Roboto Slab faces with the font database. Returns the
// resource paths that could not be loaded (empty when all are in place).
QStringList loadBundledFonts();

// The interface font and the font of the screen titles.
inline constexpr const char *kInterfaceFontFamily = "Roboto Condensed";
inline constexpr const char *kTitleFontFamily = "Roboto Slab";

} // namespace tallivo
