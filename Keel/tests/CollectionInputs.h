#pragma once

// Settings texts and timestamp files of many items, shared by the tests and the benchmark of
// the readers of collections.

#include "CycleTimestampsFileBuilder.h"

#include <QByteArray>
#include <QString>

// A recipe list "toc.xml" of that many recipes.
inline QString TocText(int recipes)
{
    QString text = QStringLiteral("<?xml version=\"1.0\"?>\n<root>\n");
    for (int i = 0; i < recipes; ++i)
        text += QStringLiteral("<Recipes index=\"%1\"><Id class=\"string\" value=\"{%2-0000-4000-8000-000000000000}\"/>"
                               "<Label class=\"string\" value=\"r%1\"/></Recipes>\n")
                    .arg(i)
                    .arg(i, 8, 16, QLatin1Char('0'));
    return text + QStringLiteral("</root>\n");
}

// A parameter tree "Tree" whose number list "list" holds that many values.
inline QString NumberListText(int values)
{
    QString text = QStringLiteral("<root><Tree class=\"ParameterTree\"><Root version=\"1\" class=\"list\">"
                                  "<item index=\"0\" class=\"DoubleList\"><Name class=\"string\" value=\"list\"/>"
                                  "<Values version=\"1\" class=\"list\">\n");
    for (int i = 0; i < values; ++i)
        text += QStringLiteral("<item index=\"%1\" class=\"double\" value=\"%2\"/>\n").arg(i).arg(i % 10);
    return text + QStringLiteral("</Values><Min class=\"double\" value=\"0\"/><Max class=\"double\" value=\"10\"/>"
                                 "</item></Root></Tree></root>");
}

// A full 720-degree cycle with a CDM every degree; its PPR steps are packed into 100 to 340 degrees.
inline cycletest::CurrentForm PprCycle(int steps)
{
    constexpr std::int64_t us = 1000000;
    cycletest::CurrentForm form;
    form.start = 0;
    form.nextStart = 720 * us;
    for (std::int64_t c = 0; c < 720; ++c)
        form.cdms.push_back(c * us);
    const double width = 240.0 / steps;
    for (int s = 0; s < steps; ++s)
        form.steps.push_back({100 + s * width, 720, 100 + s * width + width / 2, 720});
    return form;
}

// "Timestamps.bin" of that cycle with exposures between -360 and 0 degrees, so in no step.
inline QByteArray ExposuresInNoStep(int steps, int exposures)
{
    cycletest::CurrentForm form = PprCycle(steps);
    constexpr std::int64_t span = 360000000;
    for (int e = 0; e < exposures; ++e)
        form.exposures.push_back(std::int64_t(e) * (span / exposures));
    return cycletest::Assemble(form);
}
