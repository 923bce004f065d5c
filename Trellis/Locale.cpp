/*
 * Makes number texts independent of the user's system settings by changing two process-wide
 * defaults.
 */
#include "Trellis/Locale.h"

#include <QLocale>

#include <clocale>

namespace Mv {

void initLocale()
{
    std::setlocale(LC_NUMERIC, "C");
    QLocale locale(QLocale::C, QLocale::AnyScript, QLocale::AnyTerritory);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(locale);
}

} // namespace Mv
