#pragma once

// A printer probe that answers what the test sets, under whatever name it is asked for.
#include "platform/printer_status.h"

struct FixedPrinter : PrinterProbe {
    PrinterState state;
    PrinterState read(const QString &name) const override
    {
        PrinterState s = state;
        s.name = name;
        return s;
    }
};
