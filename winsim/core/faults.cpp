/*
 * Keeps the fixed set of simulated platform functions that can be made to fail, and answers
 * whether a given name belongs to it. The list is built once, on first use, as a function-local
 * static and is kept in ascending order, which Faultable's binary search relies on. NotFaultable
 * turns a miss into a message that names every faultable function.
 */
#include "faults.h"

#include <algorithm>

namespace winsim {

const std::vector<std::string>& FaultableFunctions() {
    // Sorted, so that a look-up is a binary search and a reader finds a name at once.
    static const std::vector<std::string> functions = {
        "AbortPrinter",
        "AddFormW",
        "AddPrinterW",
        "CloseHandle",
        "ControlService",
        "CreateFileW",
        "CreateProcessA",
        "CreatePropertySheetPageW",
        "DeleteFormW",
        "DeletePrinter",
        "DeletePrinterDataW",
        "DeletePrinterDriverPackageW",
        "DeletePrinterDriverW",
        "DeviceIoControl",
        "EndDocPrinter",
        "EndPagePrinter",
        "EnumDependentServicesW",
        "EnumFormsW",
        "EnumPortsW",
        "EnumPrinterDriversW",
        "EnumPrintersW",
        "GetExitCodeProcess",
        "GetFormW",
        "GetModuleFileNameW",
        "GetPrinterDataW",
        "GetPrinterDriverW",
        "GetTempPathW",
        "GlobalAlloc",
        "InstallPrinterDriverFromPackageW",
        "LoadLibraryW",
        "MessageBoxW",
        "OpenPrinterW",
        "OpenSCManagerW",
        "OpenServiceW",
        "QueryServiceStatusEx",
        "RegOpenKeyExW",
        "RegQueryValueExW",
        "SetPrinterDataW",
        "SetupDiEnumDeviceInfo",
        "SetupDiGetClassDevsW",
        "SetupDiGetDeviceInstanceIdW",
        "SetupDiGetDeviceInterfaceDetailW",
        "SetupDiGetDeviceRegistryPropertyW",
        "ShellExecuteW",
        "StartDocPrinterW",
        "StartPagePrinter",
        "StartServiceW",
        "UpdateDriverForPlugAndPlayDevicesW",
        "UploadPrinterDriverPackageW",
        "WritePrinter",
    };
    return functions;
}

// The match is exact and case-sensitive; a name entered out of ascending order in the list can be
// missed by the search.
bool Faultable(const std::string& function) {
    const std::vector<std::string>& functions = FaultableFunctions();
    return std::binary_search(functions.begin(), functions.end(), function);
}

// Returns an empty string when the name is on the list; otherwise it returns, e.g., "no call of
// 'Foo' looks for faults; those of AbortPrinter, AddFormW, … do".
std::string NotFaultable(const std::string& function) {
    if (Faultable(function)) return std::string();
    std::string known;
    // The separator is added only once known already holds a name, so the list has no leading
    // comma.
    for (const std::string& name : FaultableFunctions()) known += (known.empty() ? "" : ", ") + name;
    return "no call of '" + function + "' looks for faults; those of " + known + " do";
}

}  // namespace winsim
