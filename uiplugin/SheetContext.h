// What the printer, the DEVMODE and the record are for one open sheet: each sheet gets a context of its own
// at its INIT (see QVSheet). The plug-in object's own copy, which each sheet's starts from, holds only the
// core helper and the MERGE buffer.
#pragma once
#include <windows.h>
#include <prcomoem.h>

struct QVOemDevMode;
struct QVPrinterSettings;

struct SheetContext {
    HANDLE hPrinter;
    QVOemDevMode* pOemDevMode;
    IPrintCoreHelper* pCoreHelper;  // one reference held by the object; a sheet's context borrows it
    QVPrinterSettings* pSettings;   // the object's MERGE buffer, or the sheet's own record
    // The public DEVMODE beside pOemDevMode: a store takes the paper size from it, as a MERGE does.
    DEVMODEW* pPublicDM;
};
