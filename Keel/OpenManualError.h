#pragma once

#include <QString>

// The outcome of an attempt to open a manual.
class OpenManualError
{
public:
    struct Info
    {
        // 0 opened or handed on; 1 no manuals object or no opener; 2 no manual given;
        // 4 the viewer reported a failure; 5 no program for the file type or no such program.
        int code = 0;
        // Text for the user; empty on success.
        QString message;
    };
};
