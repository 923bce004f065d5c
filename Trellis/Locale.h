#pragma once

namespace Mv {

// Fixes number texts to "." as decimal point without group separators, for the
// runtime library's numeric locale and Qt's default locale alike.
void initLocale();

} // namespace Mv
