// The installer's own road: port choice, driver store, the driver wait and the printer's 30 attempts,
// timed exactly on the machine's virtual clock.
#include "InstallerTest.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using installertest::Json;
using winsim::control::Change;
using winsim::control::InjectFault;
using Lines = std::vector<std::string>;

// Prefix of the printer device's instance id (devices[1]); BindTo appends a port name, and the
// installer's first trace repeats the whole id back.
const char kUsbPrint[] = "USBPRINT\\BRISORA40\\7&1A2B3C4D&0&";
// Instance id of devices[0], the USB device that the installer must find and keep in
// usbInstanceId.
const char kUsbId[] = "USB\\VID_0483&PID_5741\\2C0031000B51";
// Exact parameters of the one shell command expected when the installer gives up and restarts the
// USB device.
const char kRestart[] = "/c pnputil /restart-device \"USB\\VID_0483&PID_5741\\2C0031000B51\"";
// Sentinel planted in lastError before each Install, so a test can tell "never written" apart from
// any real error code.
const int32_t kUntouched = 77;

class FallbackTest : public installertest::InstallerTest {
protected:
    // Points the installer's global INF path at the packaged INF; the narrow path is widened byte
    // by byte before wcscpy_s copies it into the kPathChars buffer.
    void SetUp() override {
        InstallerTest::SetUp();
        std::string inf = installertest::Win32Path(testsupport::PackagePath("ZLPrtDrv.inf"));
        wcscpy_s(gszInfPath, kPathChars, std::wstring(inf.begin(), inf.end()).c_str());
        device.lastError = kUntouched;
    }
    void TearDown() override {
        // Cleared so that no later test sees this fixture's INF path.
        gszInfPath[0] = L'\0';
        InstallerTest::TearDown();
    }

    // The name and driver arguments are both Brisora-40, which is why queue lookups below search
    // for "Brisora-40".
    int Install() { return device.InstallDrv(L"BRISORA40", L"Brisora-40", L"Brisora-40"); }

    // With devices[1] absent, no bound port is found and the installer falls back to searching for
    // a free USB port.
    static void Unbind() { Change([](Json& m) { m["devices"][1]["present"] = Json::boolean(false); }); }
    static void BindTo(const std::string& port) {
        // The port is read from the tail of this instance id, so BindTo("USB003") makes the
        // installer pick USB003 without any search.
        Change([&](Json& m) { m["devices"][1]["instanceId"] = Json::string(kUsbPrint + port); });
    }
    // listedFromMs 0: listed from the start.
    static void ListPort(const std::string& name, int64_t listedFromMs = 0) {
        // Captured by reference; this works only because Change runs the lambda before ListPort
        // returns.
        Change([&](Json& m) {
            Json port = Json::object();
            port["name"] = Json::string(name);
            port["monitor"] = Json::string("USB Monitor");
            port["description"] = Json::string("Virtual printer port for USB");
            // The field is written only for positive times, so the default 0 leaves the port
            // listed from the start.
            if (listedFromMs > 0) port["listedFromMs"] = Json::number(listedFromMs);
            // Writing at index size() appends a new element to the array.
            m["spooler"]["ports"][m["spooler"]["ports"].size()] = port;
        });
    }
    static void UnlistUsb001() {
        // Rebuilds the ports array without USB001, keeping every other port in its order.
        Change([](Json& m) {
            Json kept = Json::array();
            for (const Json& p : m["spooler"]["ports"].as_array()) {
                if (p.at("name").as_string() != "USB001") kept[kept.size()] = p;
            }
            m["spooler"]["ports"] = kept;
        });
    }
    static void AddQueue(const std::string& name, const std::string& driver, const std::string& port) {
        Change([&](Json& m) {
            // The reference at index size() creates the new queue entry, which the three fields
            // then fill in.
            Json& p = m["spooler"]["printers"][m["spooler"]["printers"].size()];
            p["name"] = Json::string(name);
            p["driver"] = Json::string(driver);
            p["port"] = Json::string(port);
        });
    }
    static void AddDriverEntry(const std::string& name) {
        Change([&](Json& m) {
            Json& list = m["spooler"]["drivers"]["Windows x64"];
            // Appends a driver named `name` to the x64 driver list that the installer's driver
            // lookup enumerates.
            list[list.size()]["name"] = Json::string(name);
        });
    }

    // Each entry becomes "level message", e.g. "trace InstallDrv:Port=USB003", the form that every
    // expected log below uses.
    Lines Log() const {
        Lines out;
        for (const testsupport::LogEntry& e : Entries()) out.push_back(e.level + " " + e.message);
        return out;
    }
    // Counts whole-line matches only, so the level prefix must be part of `line`.
    int CountLog(const std::string& line) const {
        Lines log = Log();
        return static_cast<int>(std::count(log.begin(), log.end(), line));
    }
    // Substring match over the bare messages, without the level, so a prefix like "pPortName="
    // matches any enumeration trace.
    bool Logged(const std::string& prefix) const {
        for (const std::string& line : Messages()) {
            if (line.find(prefix) != std::string::npos) return true;
        }
        return false;
    }
    static Json Shell() { return winsim::control::Read().at("shell").at("commands"); }
    // Restarts of devices[0], the USB device; a missing field counts as zero restarts.
    static int64_t Restarts() {
        Json usb = winsim::control::Read().at("devices").at(0);
        return usb.has_field("restarts") ? usb.at("restarts").as_integer() : 0;
    }
    static std::string Port(const std::string& printer) {
        for (const auto& q : testsupport::Queues()) {
            if (q.first == printer) return q.second;
        }
        return "<none>";
    }

    // The singleton outlives every case, so each case plants kUntouched in lastError again and
    // usbInstanceId carries over between cases.
    CPrinterDeviceObject& device = CPrinterDeviceObject::GetInstance();
};

// `hex` is the code in lowercase hex without padding, e.g. "704" for ERROR_UNKNOWN_PORT (1796).
std::string AddPrinterFailed(const char* hex) {
    return std::string("error AddPrinterToControlPanel:AddPrinter failed ! (GetLastError = 0x") + hex + ")";
}

// A bound device makes the installer take its port directly: no printer or port enumeration at
// all, one driver enumeration that passes Acme Laser before Brisora-40, and a queue added with the
// driver just uploaded.
TEST_F(FallbackTest, BoundPortIsTakenWithoutAskingForPrintersOrPorts) {
    BindTo("USB003");
    ListPort("USB003");
    AddQueue("Office", "Acme Laser", "USB003");  // an enumeration would have to log this one
    AddDriverEntry("Acme Laser");

    EXPECT_EQ(Install(), 0);
    EXPECT_EQ(Log(), (Lines{
                         std::string("trace GetPrinterDeviceBindPort:") + kUsbPrint + "USB003",
                         "trace InstallDrv:Port=USB003",
                         std::string("trace GetUsbDeviceInstanceId:") + kUsbId,
                         "trace FindPrinterDriverFromName:pName=Acme Laser",
                         "trace FindPrinterDriverFromName:pName=Brisora-40",
                     }));
    // No "pPortName=" trace means neither the printer list nor the port list was walked.
    EXPECT_FALSE(Logged("pPortName="));
    Json added = winsim::control::Read().at("spooler").at("printers").at(1);
    EXPECT_EQ(added.at("name").as_string(), "Brisora-40");
    EXPECT_EQ(added.at("port").as_string(), "USB003");
    EXPECT_EQ(added.at("driver").as_string(), "Brisora-40");
    EXPECT_EQ(added.at("attributes").as_integer(), 0xA40);
    EXPECT_EQ(added.at("printProcessor").as_string(), "WinPrint");
    EXPECT_EQ(added.at("datatype").as_string(), "RAW");
    EXPECT_EQ(GetTickCount(), 1000u) << "the pause after the upload only";
    EXPECT_EQ(device.lastError, kUntouched);
    EXPECT_STREQ(device.usbInstanceId, L"USB\\VID_0483&PID_5741\\2C0031000B51");
    // The shell log stays empty: the USB device is restarted only when adding the printer fails.
    EXPECT_EQ(Shell().size(), 0u);
}

// Each candidate from USB001 upward gets a fresh printer enumeration; only when no printer uses it
// is the port list enumerated, and the candidate is taken only if the port is listed. In the first
// case USB001 is rejected after the printer walk, and USB002 costs a second printer walk plus one
// port walk.
TEST_F(FallbackTest, FreePortSearchAsksTheSpoolerAfreshForEachCandidate) {
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* port;
        Lines search;  // every printer and port looked at, in order
    } cases[] = {
        {"USB001 used by a printer, USB002 listed",
         [] {
             AddQueue("Office", "Acme Laser", "USB001");
             ListPort("USB002");
         },
         "USB002",
         {"pPortName=USB001, pPrinterName=Office", "pPortName=USB001, pPrinterName=Office",
          "pPortName=LPT1:, pMonitorName=Local Port", "pPortName=COM1:, pMonitorName=Local Port",
          "pPortName=FILE:, pMonitorName=Local Port", "pPortName=USB001, pMonitorName=USB Monitor",
          "pPortName=USB002, pMonitorName=USB Monitor"}},
        {"USB001 free but not listed, USB002 free and listed",
         [] {
             AddQueue("Office", "Acme Laser", "LPT1:");
             UnlistUsb001();
             ListPort("USB002");
         },
         "USB002",
         {"pPortName=LPT1:, pPrinterName=Office", "pPortName=LPT1:, pMonitorName=Local Port",
          "pPortName=COM1:, pMonitorName=Local Port", "pPortName=FILE:, pMonitorName=Local Port",
          "pPortName=USB002, pMonitorName=USB Monitor", "pPortName=LPT1:, pPrinterName=Office",
          "pPortName=LPT1:, pMonitorName=Local Port", "pPortName=COM1:, pMonitorName=Local Port",
          "pPortName=FILE:, pMonitorName=Local Port", "pPortName=USB002, pMonitorName=USB Monitor"}},
        {"no printer at all, USB001 listed",
         [] {},
         "USB001",
         {"pPortName=LPT1:, pMonitorName=Local Port", "pPortName=COM1:, pMonitorName=Local Port",
          "pPortName=FILE:, pMonitorName=Local Port", "pPortName=USB001, pMonitorName=USB Monitor"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // lastError is reset by hand after Restart(), since it lives on the singleton rather than
        // on the simulated machine.
        Restart();
        device.lastError = kUntouched;
        Unbind();
        c.arrange();
        EXPECT_EQ(Install(), 0);
        EXPECT_EQ(Port("Brisora-40"), c.port);
        Lines search;
        for (const std::string& m : Messages()) {
            // rfind with position 0 is a prefix test, so only the enumeration traces are
            // collected, in the order they were logged.
            if (m.rfind("pPortName=", 0) == 0) search.push_back(m);
        }
        EXPECT_EQ(search, c.search);
        // Exactly one "Port=" line, for the chosen port, shows that the search ended on the first
        // acceptable candidate.
        EXPECT_EQ(CountLog(std::string("trace InstallDrv:Port=") + c.port), 1);
    }
}

// A device list or printer list that cannot be read is no empty one: -1002 at once, with a warning naming
// the failure, before any further candidate or port list is looked at and with nothing installed.
TEST_F(FallbackTest, ListThatCannotBeReadEndsWithMinusThousandTwoAtOnce) {
    // Office occupies USB001, so the first candidate always reads the printer list once before the
    // search can move on to USB002.
    const auto unboundBesideOffice = [] {
        Unbind();
        AddQueue("Office", "Acme Laser", "USB001");
        ListPort("USB002");
    };
    const struct {
        const char* name;
        std::function<void()> arrange;
        Lines log;
    } cases[] = {
        {"no device list", [] { InjectFault("SetupDiGetClassDevsW", ERROR_INVALID_PARAMETER); },
         {"warning InstallDrv:GetPrinterDeviceBindPort failed ! (GetLastError = 0x57)"}},
        {"device enumeration broken off", [] { InjectFault("SetupDiEnumDeviceInfo", ERROR_INVALID_HANDLE); },
         {"warning InstallDrv:GetPrinterDeviceBindPort failed ! (GetLastError = 0x6)"}},
        {"bound device unreadable", [] { InjectFault("SetupDiGetDeviceInstanceIdW", ERROR_INVALID_PARAMETER); },
         {"warning InstallDrv:GetPrinterDeviceBindPort failed ! (GetLastError = 0x57)"}},
        {"no printer list size",
         [&] {
             unboundBesideOffice();
             InjectFault("EnumPrintersW", RPC_S_SERVER_UNAVAILABLE);
         },
         {"warning InstallDrv:EnumPrinters failed ! (GetLastError = 0x6ba)"}},
        {"no buffer for the printer list",
         [&] {
             unboundBesideOffice();
             InjectFault("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY);
         },
         {"warning InstallDrv:GlobalAlloc for EnumPrinters failed ! (GetLastError = 0x8)"}},
        {"printer list of the second candidate refused",
         [&] {
             unboundBesideOffice();
             InjectFault("EnumPrintersW", ERROR_INVALID_HANDLE, 1, 3);
         },
         {"trace pPortName=USB001, pPrinterName=Office", "warning InstallDrv:EnumPrinters failed ! (GetLastError = 0x6)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        device.lastError = kUntouched;
        c.arrange();
        // Each of these failures returns -1002, whether the failing list was the device list or
        // the printer list.
        EXPECT_EQ(Install(), -1002);
        EXPECT_EQ(Log(), c.log);
        // An empty fault list shows that the injected fault was consumed, i.e. the failing call
        // was really reached.
        EXPECT_EQ(winsim::control::Read().at("faults").size(), 0u);
        EXPECT_EQ(Port("Brisora-40"), "<none>");
        // Nothing was uploaded to the driver store, so the failure came before any driver work
        // began.
        EXPECT_EQ(winsim::control::Read().at("spooler").at("driverStore").size(), 0u);
        EXPECT_EQ(device.lastError, kUntouched);
    }
}

// Candidates run from USB001 to USB998 only, so USB000 and USB999 never match, and each of the 998
// candidates walks the printer list and then the whole port list once.
TEST_F(FallbackTest, NoListedUsbPortGivesUpAfter998CandidatesAndTouchesNothing) {
    Unbind();
    UnlistUsb001();
    ListPort("USB000");  // never a candidate
    ListPort("USB999");  // one past the last candidate
    AddQueue("Office", "Acme Laser", "LPT1:");

    EXPECT_EQ(Install(), -1002);
    EXPECT_EQ(device.lastError, kUntouched);
    // Office sits on LPT1:, so it never blocks a candidate, and every candidate goes on to a port
    // walk that ends on USB999 without a match.
    EXPECT_EQ(CountLog("trace pPortName=LPT1:, pPrinterName=Office"), 998);
    EXPECT_EQ(CountLog("trace pPortName=USB999, pMonitorName=USB Monitor"), 998);
    // Giving up on the search logs nothing under InstallDrv and never looks up the USB instance
    // id.
    EXPECT_FALSE(Logged("InstallDrv:"));
    EXPECT_FALSE(Logged("GetUsbDeviceInstanceId"));
    EXPECT_EQ(testsupport::Queues().size(), 1u);
    EXPECT_EQ(winsim::control::Read().at("spooler").at("driverStore").size(), 0u);
    // The clock never moved: the one-second pause follows only a driver upload, and the search
    // never reaches one.
    EXPECT_EQ(GetTickCount(), 0u);
}

// Both store failures return -1003 and keep the HRESULT in lastError. The clock shows where each
// stopped: 0 ms when the upload itself fails, 1000 ms when the failure comes after the upload's
// one-second pause.
TEST_F(FallbackTest, DriverStoreFailureEndsWithMinusThousandThreeAndItsHresult) {
    const struct {
        const char* name;
        std::function<void()> arrange;
        uint32_t hr;
        const char* line;
        DWORD clockMs;
    } cases[] = {
        {"publisher not trusted",
         [] { Change([](Json& m) { m["driverSigning"]["requireTrustedPublisher"] = Json::boolean(true); }); },
         0x800F0242u, "error AddPrinterDriverToDriveStore:UploadPrinterDriverPackage failed ! (hr = 0x800f0242)", 0},
        {"install from the store refused", [] { InjectFault("InstallPrinterDriverFromPackageW", 0x80070005u); },
         0x80070005u, "error AddPrinterDriverToDriveStore:InstallPrinterDriverFromPackage failed ! (hr = 0x80070005)",
         1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        device.lastError = kUntouched;
        c.arrange();
        EXPECT_EQ(Install(), -1003);
        // lastError is a signed int32, so the HRESULT is compared through a cast to its unsigned
        // bit pattern.
        EXPECT_EQ(static_cast<uint32_t>(device.lastError), c.hr);
        EXPECT_EQ(Log(), (Lines{
                             std::string("trace GetPrinterDeviceBindPort:") + kUsbPrint + "USB001",
                             "trace InstallDrv:Port=USB001",
                             std::string("trace GetUsbDeviceInstanceId:") + kUsbId,
                             c.line,
                         }));
        EXPECT_EQ(GetTickCount(), c.clockMs);
        // No driver was installed and no queue was created in either case.
        EXPECT_EQ(winsim::control::Read().at("spooler").at("drivers").size(), 0u);
        EXPECT_TRUE(testsupport::Queues().empty());
        EXPECT_EQ(Shell().size(), 0u);
    }
}

// Attempt k happens at 1000 + (k-1)*2000 ms, each failed attempt followed by a 2 s wait; after 30
// failures the installer returns -1004 and restarts the USB device once through the shell.
TEST_F(FallbackTest, UnknownPortIsRetriedEveryTwoSecondsThirtyTimes) {
    const struct {
        const char* name;
        int64_t listedFromMs;  // -1: never listed
        int result;
        int failures;
        DWORD clockMs;
    } cases[] = {
        // 1 s after the upload, then 30 attempts each followed by 2 s.
        {"never listed", -1, -1004, 30, 61000},
        // The eleventh attempt, at 21 s, finds the port.
        {"listed at 21 s", 21000, 0, 10, 21000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        device.lastError = kUntouched;
        BindTo("USB003");
        // -1 skips ListPort, so USB003 never appears; 21000 makes the port show up only once the
        // virtual clock reaches 21 s.
        if (c.listedFromMs > 0) ListPort("USB003", c.listedFromMs);

        EXPECT_EQ(Install(), c.result);
        EXPECT_EQ(device.lastError, ERROR_UNKNOWN_PORT) << "a success keeps the earlier failure";
        // The success case stops at 21000 because the eleventh attempt succeeds and no wait
        // follows it; the failure case adds the wait after the 30th attempt: 1000 + 30*2000 =
        // 61000.
        EXPECT_EQ(GetTickCount(), c.clockMs);
        EXPECT_EQ(CountLog(AddPrinterFailed("704")), c.failures);
        const bool failed = c.result != 0;
        EXPECT_EQ(Port("Brisora-40"), failed ? "<none>" : "USB003");
        Json shell = Shell();
        // ASSERT ends the case before shell.at(0) is read if the command count is off.
        ASSERT_EQ(shell.size(), failed ? 1u : 0u);
        EXPECT_EQ(Restarts(), failed ? 1 : 0);
        if (failed) {
            EXPECT_EQ(shell.at(0).at("file").as_string(), "cmd");
            EXPECT_EQ(shell.at(0).at("verb").as_string(), "open");
            EXPECT_EQ(shell.at(0).at("show").as_integer(), SW_HIDE);
            EXPECT_EQ(shell.at(0).at("parameters").as_string(), kRestart);
        }
    }
}

// Only ERROR_UNKNOWN_PORT is retried. An existing printer still counts as success (0) with the
// error kept, while access denied returns -1004 and restarts the USB device, but only when its
// instance id was found.
TEST_F(FallbackTest, OtherAddPrinterErrorsEndAtOnce) {
    const struct {
        const char* name;
        std::function<void()> arrange;
        int result;
        DWORD lastError;
        const char* hex;
        bool restarted;
    } cases[] = {
        {"printer exists already", [] { AddQueue("Brisora-40", "Acme Laser", "LPT1:"); }, 0, ERROR_PRINTER_ALREADY_EXISTS,
         "70a", false},
        {"access denied", [] { InjectFault("AddPrinterW", ERROR_ACCESS_DENIED); }, -1004, ERROR_ACCESS_DENIED, "5", true},
        {"access denied, no USB device found",
         [] {
             // With the USB device absent, the instance id lookup fails and no restart command can
             // be built.
             Change([](Json& m) { m["devices"][0]["present"] = Json::boolean(false); });
             InjectFault("AddPrinterW", ERROR_ACCESS_DENIED);
         },
         -1004, ERROR_ACCESS_DENIED, "5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        device.lastError = kUntouched;
        c.arrange();
        EXPECT_EQ(Install(), c.result);
        EXPECT_EQ(device.lastError, static_cast<int32_t>(c.lastError));
        // A single attempt: the clock holds only the one-second pause after the upload, with no
        // retry wait.
        EXPECT_EQ(GetTickCount(), 1000u);
        EXPECT_EQ(CountLog(AddPrinterFailed(c.hex)), 1);
        EXPECT_EQ(Shell().size(), c.restarted ? 1u : 0u);
        EXPECT_EQ(Restarts(), c.restarted ? 1 : 0);
        EXPECT_FALSE(Logged("PNPCtrl"));
    }
    // The last case: no id, so the restart was not even attempted.
    EXPECT_STREQ(device.usbInstanceId, L"");
    // One failure trace comes from the last case alone; the earlier cases found the id.
    EXPECT_EQ(CountLog("trace InstallDrv:GetUsbDeviceInstanceId Fail"), 1);
}

// A failed GetUsbDeviceInstanceId returns false and leaves usbInstanceId as it was, whether the
// driver name matches no device, the device list fails, the device is gone or its id is too long.
TEST_F(FallbackTest, FailedInstanceIdLookupKeepsTheIdFoundEarlier) {
    const struct {
        const char* name;
        std::function<void()> arrange;
        const wchar_t* driver;
    } cases[] = {
        {"driver of no model", [] {}, L"Acme Laser"},
        {"device list refused", [] { InjectFault("SetupDiGetClassDevsW", ERROR_INVALID_PARAMETER); }, L"Brisora-40"},
        {"USB device unplugged", [] { Change([](Json& m) { m["devices"][0]["present"] = Json::boolean(false); }); },
         L"Brisora-40"},
        {"only an id too long to keep",
         [] {
             Change([](Json& m) {
                 m["devices"][0]["instanceId"] = Json::string("USB\\VID_0483&PID_5741\\" + std::string(250, 'F'));
             });
         },
         L"Brisora-40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        // A first lookup that succeeds fills usbInstanceId, giving each failing lookup a known
        // earlier value that it must keep.
        ASSERT_TRUE(device.GetUsbDeviceInstanceId(L"Brisora-40"));
        ASSERT_STREQ(device.usbInstanceId, L"USB\\VID_0483&PID_5741\\2C0031000B51");
        c.arrange();
        // "Acme Laser" is the driver of no device, so the first case fails on the name alone.
        EXPECT_FALSE(device.GetUsbDeviceInstanceId(c.driver));
        EXPECT_STREQ(device.usbInstanceId, L"USB\\VID_0483&PID_5741\\2C0031000B51");
    }
}

TEST_F(FallbackTest, DriverNeverListedCostsThreeEnumerationsAndThreeSeconds) {
    {
        SCOPED_TRACE("the install claims success but adds nothing");
        AddDriverEntry("Acme Laser");
        // Error 0 makes the install call report S_OK without adding the driver, so only Acme Laser
        // is ever listed.
        InjectFault("InstallPrinterDriverFromPackageW", 0u);  // S_OK
        EXPECT_EQ(Install(), -1004);
        EXPECT_EQ(CountLog("trace FindPrinterDriverFromName:pName=Acme Laser"), 3);
        // 4000 = 1000 ms pause after the upload + three driver enumerations one second apart.
        EXPECT_EQ(GetTickCount(), 4000u);
        // The printer is still tried after the wait.
        EXPECT_EQ(device.lastError, ERROR_UNKNOWN_PRINTER_DRIVER);
        EXPECT_EQ(CountLog(AddPrinterFailed("705")), 1);
    }
    {
        SCOPED_TRACE("the driver list cannot be read");
        Restart();
        device.lastError = kUntouched;
        // Four failures are injected so that a fourth enumeration would still hit one; the
        // installer neither retries past three nor fails the install when the list can't be read.
        InjectFault("EnumPrinterDriversW", ERROR_INVALID_PARAMETER, 4);
        EXPECT_EQ(Install(), 0);
        Json left = FaultOf("EnumPrinterDriversW");
        ASSERT_TRUE(left.is_object()) << "more than three enumerations";
        // One failure left out of four means exactly three enumerations consumed the others.
        EXPECT_EQ(left.at("count").as_integer(), 1) << "fewer than three enumerations";
        EXPECT_EQ(GetTickCount(), 4000u);
        EXPECT_EQ(Port("Brisora-40"), "USB001");
        // The unreadable driver list is never written to lastError, and the printer is still added
        // on USB001.
        EXPECT_EQ(device.lastError, kUntouched);
    }
}

}  // namespace
