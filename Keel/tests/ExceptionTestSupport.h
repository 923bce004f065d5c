#pragma once

#include <QString>

// Message of the RTE exception of class E that calling f throws; empty when it throws none.
template <class E, class F>
QString thrownMessage(F f)
{
    try {
        f();
    } catch (const E& e) {
        return e.message();
    }
    return QString();
}
