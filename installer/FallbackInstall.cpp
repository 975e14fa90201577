// The installer's own road when Prunavel fails: the driver from the driver store and the printer queue
// on the port the device is bound to, or on the first free listed USB port.
#include <windows.h>
#include <setupapi.h>
#include <shellapi.h>
#include <strsafe.h>
#include <winspool.h>

#include <cstring>

#include "Installer.h"
#include "Logger.h"
#include "PrinterDeviceObject.h"
#include "PrinterModel.h"
#include "SpoolerList.h"

namespace {

// Candidate names come from "USB%03d" for n = 1 to 998, so the search runs USB001, USB002 … USB998
// and never needs more than three digits.
constexpr int kPortCandidates = 998;  // USB001 ... USB998
// The driver wait is at most 3 passes of 1000 ms each, about 3 s. InstallDrv goes on to AddPrinter
// even when the driver has still not appeared after the last pass.
constexpr int kDriverWaitPasses = 3;
constexpr DWORD kDriverWaitMs = 1000;
constexpr DWORD kAfterUploadMs = 1000;
// AddPrinter is retried only on ERROR_UNKNOWN_PORT, 30 times with 2000 ms between tries. Since the
// sleep follows every unknown-port failure, a port that never appears costs about 60 s.
constexpr int kAddPrinterAttempts = 30;
constexpr DWORD kAddPrinterRetryMs = 2000;

// UNKNOWN stands for "the printer list could not be read". InstallDrv then abandons the whole port
// search rather than guess that the candidate is free.
enum class PortUse { FREE, IN_USE, UNKNOWN };

// A port is in use only when a listed local printer names it. Only a printer list that was read, empty
// or not, says a port is free: one that cannot be had may hold another printer's queue on it.
PortUse PortInUse(const wchar_t* candidate) {
    // The lambda hands SpoolerList's buffer arguments straight to EnumPrintersW at level 2 for
    // local printers. SpoolerList reports through status() how the enumeration went.
    SpoolerList<PRINTER_INFO_2W> printers([](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
        return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer, size, needed, returned);
    });
    // READ and EMPTY both go on to the scan. An empty list runs the loop zero times, so the
    // candidate comes out FREE.
    switch (printers.status()) {
    case SpoolerList<PRINTER_INFO_2W>::READ:
    case SpoolerList<PRINTER_INFO_2W>::EMPTY: break;
    case SpoolerList<PRINTER_INFO_2W>::NO_MEMORY:
        // GetLastError is read after SpoolerList has returned, so the log shows whatever the
        // enumeration or allocation left behind.
        LOG_WARN(L"InstallDrv:GlobalAlloc for EnumPrinters failed ! (GetLastError = 0x{0:x})", GetLastError());
        return PortUse::UNKNOWN;
    case SpoolerList<PRINTER_INFO_2W>::NO_SIZE:
    case SpoolerList<PRINTER_INFO_2W>::FAILED:
        LOG_WARN(L"InstallDrv:EnumPrinters failed ! (GetLastError = 0x{0:x})", GetLastError());
        return PortUse::UNKNOWN;
    }
    for (const PRINTER_INFO_2W& printer : printers) {
        LOG_TRACE(L"pPortName={0}, pPrinterName={1}", printer.pPortName, printer.pPrinterName);
        // lstrcmpW is case-sensitive, so a printer on "usb001" does not make USB001 busy. The
        // first printer naming the port ends the scan.
        if (lstrcmpW(candidate, printer.pPortName) == 0) return PortUse::IN_USE;
    }
    return PortUse::FREE;
}

// The check is whether the spooler lists an installed driver of exactly this name, read at level 1
// for the local machine. It is used only to poll until a freshly installed driver shows up.
bool FindPrinterDriverFromName(const wchar_t* driverName) {
    SpoolerList<DRIVER_INFO_1W> drivers([](LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
        return EnumPrinterDriversW(nullptr, nullptr, 1, buffer, size, needed, returned);
    });
    for (const DRIVER_INFO_1W& driver : drivers) {
        LOG_TRACE(L"FindPrinterDriverFromName:pName={0}", driver.pName);
        if (lstrcmpW(driverName, driver.pName) == 0) return true;
    }
    return false;
}

}  // namespace

// The port comes first: the one the device is bound to, or else a free listed USB port. Then the
// driver goes into the store and the printer queue is added on that port. The result is INSTALL_OK
// or one of the INSTALL_ERR_ codes.
int CPrinterDeviceObject::InstallDrv(const wchar_t* insPathModelName, const wchar_t* printerName,
                                     const wchar_t* driverName) {
    WCHAR port[64];
    // Zeroing the buffer means a port copied in by either path below is the only content it ever
    // holds.
    std::memset(port, 0, sizeof port);
    // insPathModelName is compared with the second backslash-separated segment of each present
    // USBPRINT instance id, and the port is the text after that id's last '&'.
    if (!GetPrinterDeviceBindPort(insPathModelName, port)) {
        // Only a device list read whole says the device is bound to no port.
        DWORD error = GetLastError();
        if (error != ERROR_NOT_FOUND) {
            LOG_WARN(L"InstallDrv:GetPrinterDeviceBindPort failed ! (GetLastError = 0x{0:x})", error);
            return INSTALL_ERR_NO_PORT;
        }
        // Only a whole device list that was read and matched nothing leads here. The code then
        // tries each candidate in turn and takes the first one that no local printer uses and the
        // spooler lists.
        bool chosen = false;
        for (int n = 1; n <= kPortCandidates && !chosen; ++n) {
            WCHAR candidate[64];
            // For example, n = 7 gives "USB007" and n = 998 gives "USB998".
            StringCchPrintfW(candidate, 64, L"USB%03d", n);
            PortUse use = PortInUse(candidate);
            // One unreadable printer list ends the search outright, instead of skipping to the
            // next candidate.
            if (use == PortUse::UNKNOWN) return INSTALL_ERR_NO_PORT;
            if (use == PortUse::IN_USE) continue;
            // Both the printer list and the port list are enumerated once per candidate. In the
            // worst case that is 998 of each.
            if (FindPortFromName(candidate)) {
                wcscpy_s(port, 64, candidate);
                chosen = true;
            }
        }
        // When none of the 998 candidates is both unused and listed, no port is chosen.
        if (!chosen) return INSTALL_ERR_NO_PORT;
    }
    LOG_TRACE(L"InstallDrv:Port={0}", port);
    // A failure here is only traced. usbInstanceId then keeps whatever it held before, and PNPCtrl
    // below uses that value.
    if (!GetUsbDeviceInstanceId(driverName)) LOG_TRACE(L"InstallDrv:GetUsbDeviceInstanceId Fail");
    // When the upload or package install fails, lastError already holds the HRESULT.
    if (!AddPrinterDriverToDriveStore(driverName)) return INSTALL_ERR_DRIVER_STORE;
    for (int pass = 0; pass < kDriverWaitPasses; ++pass) {
        if (FindPrinterDriverFromName(driverName)) break;
        Sleep(kDriverWaitMs);
    }
    // On success the PNP restart is skipped. On failure the USB device is restarted, the result of
    // PNPCtrl is ignored, and the install is still reported as failed.
    if (AddPrinterToControlPanel(printerName, port, driverName)) return INSTALL_OK;
    PNPCtrl(usbInstanceId);
    return INSTALL_ERR_ADD_PRINTER;
}

// The first model row whose driverName matches exactly supplies the VID and PID strings. Then the
// first present USB-enumerated device whose id contains both strings is kept in usbInstanceId.
BOOL CPrinterDeviceObject::GetUsbDeviceInstanceId(const wchar_t* driverName) {
    const PrinterModelInfo* row = nullptr;
    for (const PrinterModelInfo& candidate : gPrinterModelTable) {
        if (lstrcmpW(driverName, candidate.driverName) == 0) {
            row = &candidate;
            break;
        }
    }
    // An unknown driver name returns FALSE before any device is enumerated, and usbInstanceId is
    // left untouched.
    if (!row) return FALSE;
    HDEVINFO set = SetupDiGetClassDevsW(nullptr, L"USB", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
    if (set == INVALID_HANDLE_VALUE) return FALSE;
    BOOL found = FALSE;
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    // The loop stops at the first match or at any SetupDiEnumDeviceInfo failure, the end of the
    // list included. Unlike the USBPRINT look-up, this function does not tell those two cases
    // apart.
    for (DWORD index = 0; !found && SetupDiEnumDeviceInfo(set, index, &device); ++index) {
        WCHAR id[512];
        id[0] = 0;
        DWORD required = 0;
        // A device whose id cannot be read into 512 characters is skipped, not treated as an
        // error.
        if (!SetupDiGetDeviceInstanceIdW(set, &device, id, 512, &required)) continue;
        LOG_TRACE(L"GetUsbDeviceInstanceId:{}", id);
        // An id too long for the member is passed over rather than cut.
        if (std::wcsstr(id, row->usbVid) && std::wcsstr(id, row->usbPid) && std::wcslen(id) < 260) {
            wcscpy_s(usbInstanceId, 260, id);
            found = TRUE;
        }
    }
    SetupDiDestroyDeviceInfoList(set);
    return found;
}

// There are two steps. First the INF at gszInfPath is uploaded to the driver store, which returns
// the stored INF path in dest (size is in characters). Then driverName is installed from that
// stored path with all files copied.
BOOL CPrinterDeviceObject::AddPrinterDriverToDriveStore(const wchar_t* driverName) {
    WCHAR dest[512];
    std::memset(dest, 0, sizeof dest);
    ULONG size = 512;
    HRESULT hr = UploadPrinterDriverPackageW(nullptr, gszInfPath, nullptr, UPDP_UPLOAD_ALWAYS, nullptr, dest, &size);
    if (hr != S_OK) {
        LOG_ERR(L"AddPrinterDriverToDriveStore:UploadPrinterDriverPackage failed ! (hr = 0x{0:x})", static_cast<DWORD>(hr));
        // The HRESULT is stored as it is in the signed 32-bit lastError, so failure codes read as
        // negative numbers.
        lastError = hr;
        return FALSE;
    }
    // The code waits a fixed 1000 ms between the upload and the install from the stored package.
    Sleep(kAfterUploadMs);
    hr = InstallPrinterDriverFromPackageW(nullptr, dest, driverName, nullptr, IPDFP_COPY_ALL_FILES);
    if (hr != S_OK) {
        LOG_ERR(L"AddPrinterDriverToDriveStore:InstallPrinterDriverFromPackage failed ! (hr = 0x{0:x})",
                static_cast<DWORD>(hr));
        lastError = hr;
        return FALSE;
    }
    return TRUE;
}

BOOL CPrinterDeviceObject::AddPrinterToControlPanel(const wchar_t* printerName, const wchar_t* portName,
                                                    const wchar_t* driverName) {
    // The copies exist because PRINTER_INFO_2W takes non-const strings. Each argument must be
    // shorter than 260 characters to fit its buffer.
    WCHAR name[260], port[260], driver[260];
    wcscpy_s(name, 260, printerName);
    wcscpy_s(port, 260, portName);
    wcscpy_s(driver, 260, driverName);
    WCHAR printProcessor[] = L"WinPrint";
    WCHAR datatype[] = L"RAW";
    PRINTER_INFO_2W info;
    std::memset(&info, 0, sizeof info);
    info.pPrinterName = name;
    info.pPortName = port;
    info.pDriverName = driver;
    info.pPrintProcessor = printProcessor;
    info.pDatatype = datatype;
    // The queue is created local, with bidirectional support on, and it starts printing a job only
    // once the whole job is spooled.
    info.Attributes = PRINTER_ATTRIBUTE_ENABLE_BIDI | PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST | PRINTER_ATTRIBUTE_LOCAL;
    // The same info is resubmitted on each attempt, because only the port's absence is worth
    // waiting out.
    for (int attempt = 0; attempt < kAddPrinterAttempts; ++attempt) {
        HANDLE printer = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        if (printer) {
            ClosePrinter(printer);
            return TRUE;
        }
        DWORD error = GetLastError();
        lastError = static_cast<int32_t>(error);
        LOG_ERR(L"AddPrinterToControlPanel:AddPrinter failed ! (GetLastError = 0x{0:x})", error);
        // An existing printer of that name counts as success. lastError still records
        // ERROR_PRINTER_ALREADY_EXISTS.
        if (error == ERROR_PRINTER_ALREADY_EXISTS) return TRUE;
        if (error != ERROR_UNKNOWN_PORT) return FALSE;
        Sleep(kAddPrinterRetryMs);
    }
    return FALSE;
}

// The method runs cmd hidden with "/c pnputil /restart-device "<id>"". For example, the id USB\X
// becomes: /c pnputil /restart-device "USB\X".
BOOL CPrinterDeviceObject::PNPCtrl(const wchar_t* instanceId) {
    if (!instanceId || !*instanceId) return FALSE;
    WCHAR parameters[256];
    std::memset(parameters, 0, sizeof parameters);
    // Never run with a cut id: it would restart another device, or none.
    if (StringCchPrintfW(parameters, 256, L"/c pnputil %s \"%s\"", L"/restart-device", instanceId) != S_OK) return FALSE;
    HINSTANCE h = ShellExecuteW(nullptr, L"open", L"cmd", parameters, nullptr, SW_HIDE);
    int result = static_cast<int>(reinterpret_cast<INT_PTR>(h));
    // ShellExecuteW values above 32 mean cmd was started. They say nothing about whether pnputil
    // succeeded.
    if (result > 32) return TRUE;
    LOG_ERR(L"PNPCtrl: cmd:{0} Fail, hIns={1:d}", parameters, result);
    return FALSE;
}
