// The model table, and the device object's USB port look-ups: the port a USBPRINT device is bound to,
// and whether the spooler lists a port.
#include <windows.h>

#include <Logger.h>
#include <PrinterDeviceObject.h>
#include <PrinterModel.h>
#include <TestMachine.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using winsim::control::Change;
using winsim::control::InjectFault;
using Json = winsim::control::Json;

// The test pins the model table row by row. Both rows share VID 0483 and PID 5741 and differ in
// model names, hardware id and modelId (46 and 47).
TEST(PrinterModelTable, HoldsTheTwoModelsInOrder) {
    const PrinterModelInfo expected[] = {
        {L"0483", L"5741", L"Brisora40", L"Brisora-40", L"Brisora-40", L"BRISORA40", L"USBPRINT\\Brisora40C3F1", 46},
        {L"0483", L"5741", L"Brisora40P", L"Brisora-40P", L"Brisora-40P", L"BRISORA40P", L"USBPRINT\\Brisora40P7A2E", 47},
    };
    ASSERT_EQ(kPrinterModelCount, 2);
    for (int i = 0; i < kPrinterModelCount; ++i) {
        SCOPED_TRACE(i);
        const PrinterModelInfo& row = gPrinterModelTable[i];
        EXPECT_STREQ(row.usbVid, expected[i].usbVid);
        EXPECT_STREQ(row.usbPid, expected[i].usbPid);
        EXPECT_STREQ(row.ieee1284Model, expected[i].ieee1284Model);
        EXPECT_STREQ(row.printerName, expected[i].printerName);
        EXPECT_STREQ(row.driverName, expected[i].driverName);
        EXPECT_STREQ(row.insPathModelName, expected[i].insPathModelName);
        EXPECT_STREQ(row.hardwareId, expected[i].hardwareId);
        EXPECT_EQ(row.modelId, expected[i].modelId);
    }
}

// The host path is mapped onto the simulated Z: drive. For example, "/tmp/t/common.log" becomes
// "Z:\tmp\t\common.log".
std::string Win32Path(const std::string& host) {
    std::string path = "Z:" + host;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

class PortBindingTest : public testsupport::MachineTest {
protected:
    // Tracing goes to a rotating file at trace level, so that every LOG_TRACE line the look-ups
    // emit can be read back by Messages.
    void SetUp() override {
        MachineTest::SetUp();
        // ResetState runs before the logger globals are set, so a logger left from an earlier test
        // is dropped and the next log call opens the new file.
        ResetState();
        giLogRole = LOGGER_ROLE_DRVCTRL;
        giLogLevel = spdlog::level::trace;
        giLogSink = LOG_SINK_ROTATING_FILE;
        std::string path = Win32Path(LogPath());
        // The narrow path is widened one char per character, which holds only for ASCII paths.
        gstrLogFile.assign(path.begin(), path.end());
    }
    void TearDown() override {
        ResetState();  // closes the log before the folder goes
        MachineTest::TearDown();
    }
    // The device object is a singleton that outlives each test. Its printInstanceId is cleared
    // here so that no earlier match leaks into a later expectation.
    void ResetState() {
        // The logger is dropped and reset before the file is removed, so that the next write opens
        // a fresh file.
        spdlog::drop_all();
        gpLogger.reset();
        std::remove(LogPath().c_str());
        CPrinterDeviceObject& device = CPrinterDeviceObject::GetInstance();
        std::fill(std::begin(device.printInstanceId), std::end(device.printInstanceId), L'\0');
    }
    std::string LogPath() const { return Dir() + "/common.log"; }
    // The result holds only the message text of each log entry, in file order.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const testsupport::LogEntry& e : testsupport::ReadLog(LogPath())) out.push_back(e.message);
        return out;
    }
};

// Each byte is widened to one wchar_t, which is correct only for ASCII ids.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

struct PrintDevice {
    std::string instanceId;
    bool present;
};

// winner is the index into devices of the device whose id and port are expected to be kept.
struct BindCase {
    const char* name;
    std::vector<PrintDevice> devices;
    const wchar_t* segment;
    std::wstring port;
    int winner;       // index of the bound device, -1: none
    // lastError is checked only when no device wins.
    DWORD lastError;  // of a FALSE answer
};

// An instance id of the given length, bound to USB001.
std::string InstanceIdOf(size_t length) {
    // The head is 21 characters and the tail 7, so the filler of '1's is length minus 28. For
    // example, 259 gives 231 ones. The port read after the last '&' is always USB001.
    const std::string head = "USBPRINT\\BRISORA40\\7&";
    const std::string tail = "&USB001";
    return head + std::string(length - head.size() - tail.size(), '1') + tail;
}

TEST_F(PortBindingTest, BindPortReadsThePortFromTheFirstMatchingPresentDevice) {
    // 64 'P's do not fit port[64] with its terminator, while substr(1) leaves 63, which does.
    const std::string longPort(64, 'P');
    const BindCase cases[] = {
        {"default", {{"USBPRINT\\BRISORA40\\7&1A2B3C4D&0&USB001", true}}, L"BRISORA40", L"USB001", 0, 0},
        {"segment case", {{"USBPRINT\\Brisora40\\7&1&0&USB001", true}}, L"BRISORA40", L"", -1, ERROR_NOT_FOUND},
        {"segment is whole", {{"USBPRINT\\BRISORA40P\\7&1&0&USB002", true}}, L"BRISORA40", L"", -1, ERROR_NOT_FOUND},
        {"second model", {{"USBPRINT\\BRISORA40P\\7&1&0&USB002", true}}, L"BRISORA40P", L"USB002", 0, 0},
        {"after the last &", {{"USBPRINT\\BRISORA40\\7&1&0&USB&005", true}}, L"BRISORA40", L"005", 0, 0},
        {"more backslashes", {{"USBPRINT\\BRISORA40\\7&1\\0&USB006", true}}, L"BRISORA40", L"USB006", 0, 0},
        {"blanks trimmed", {{"USBPRINT\\BRISORA40\\7&1&0&  USB003  ", true}}, L"BRISORA40", L"USB003", 0, 0},
        {"tab kept", {{"USBPRINT\\BRISORA40\\7&1&0&\tUSB004", true}}, L"BRISORA40", L"\tUSB004", 0, 0},
        {"only blanks", {{"USBPRINT\\BRISORA40\\7&1&0&   ", true}}, L"BRISORA40", L"", -1, ERROR_NOT_FOUND},
        {"ends with &", {{"USBPRINT\\BRISORA40\\7&1&0&", true}}, L"BRISORA40", L"", -1, ERROR_NOT_FOUND},
        {"no &", {{"USBPRINT\\BRISORA40\\USB001", true}}, L"BRISORA40", L"", -1, ERROR_NOT_FOUND},
        {"one backslash", {{"USBPRINT\\BRISORA40&0&USB001", true}}, L"BRISORA40", L"", -1, ERROR_NOT_FOUND},
        {"63 characters", {{"USBPRINT\\BRISORA40\\7&0&" + longPort.substr(1), true}}, L"BRISORA40", Wide(longPort.substr(1)), 0, 0},
        // Read, but passed over: a device whose port cannot be kept is bound to no port we can use.
        {"64 characters", {{"USBPRINT\\BRISORA40\\7&0&" + longPort, true}}, L"BRISORA40", L"", -1, ERROR_NOT_FOUND},
        {"too long, then one that fits",
         {{"USBPRINT\\BRISORA40\\7&0&" + longPort, true}, {"USBPRINT\\BRISORA40\\8&2&0&USB007", true}},
         L"BRISORA40", L"USB007", 1, 0},
        // The device object keeps the id in 260 characters, the terminator included.
        {"id of 259 characters", {{InstanceIdOf(259), true}}, L"BRISORA40", L"USB001", 0, 0},
        {"id of 260 characters", {{InstanceIdOf(260), true}}, L"BRISORA40", L"", -1, ERROR_NOT_FOUND},
        // Only an id that cannot be read leaves the look-up unable to tell; the first match still wins.
        {"id too long to read", {{InstanceIdOf(512), true}}, L"BRISORA40", L"", -1, ERROR_INSUFFICIENT_BUFFER},
        {"id too long to read, then one that fits",
         {{InstanceIdOf(512), true}, {"USBPRINT\\BRISORA40\\8&2&0&USB007", true}},
         L"BRISORA40", L"USB007", 1, 0},
        {"id of 511 characters, then one that fits",
         {{InstanceIdOf(511), true}, {"USBPRINT\\BRISORA40\\8&2&0&USB007", true}},
         L"BRISORA40", L"USB007", 1, 0},
        {"first wins",
         {{"USBPRINT\\BRISORA40\\7&1&0&USB001", true}, {"USBPRINT\\BRISORA40\\8&2&0&USB002", true}},
         L"BRISORA40", L"USB001", 0, 0},
        {"unplugged passed over",
         {{"USBPRINT\\BRISORA40\\7&1&0&USB009", false}, {"USBPRINT\\BRISORA40\\8&2&0&USB010", true}},
         L"BRISORA40", L"USB010", 1, 0},
        {"none present", {{"USBPRINT\\BRISORA40\\7&1&0&USB001", false}}, L"BRISORA40", L"", -1, ERROR_NOT_FOUND},
    };
    // Every case replaces the whole device list on the simulated machine and resets the logger and
    // printInstanceId.
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetState();
        Change([&](Json& m) {
            Json devices = Json::array();
            // The USB device stays at index 0. Device 1 serves as the template for each USBPRINT
            // entry, with only its id and presence changed.
            devices[0] = m["devices"][0];  // the USB device: not of the USBPRINT enumerator
            for (const PrintDevice& d : c.devices) {
                Json device = m["devices"][1];
                device["instanceId"] = Json::string(d.instanceId);
                device["present"] = Json::boolean(d.present);
                // Indexing one past the end appends to the Json array.
                devices[devices.size()] = device;
            }
            m["devices"] = devices;
        });
        CPrinterDeviceObject& object = CPrinterDeviceObject::GetInstance();
        // These are markers: on FALSE, GetPrinterDeviceBindPort must leave both printInstanceId
        // and port as they were.
        wcscpy_s(object.printInstanceId, 260, L"KEEP-ID");
        WCHAR port[64] = L"KEEP";
        // The call must replace this last error whenever it answers FALSE.
        SetLastError(0xDEADBEEF);

        const bool expectFound = c.winner >= 0;
        EXPECT_EQ(object.GetPrinterDeviceBindPort(c.segment, port), expectFound ? TRUE : FALSE);
        if (!expectFound) {
            EXPECT_EQ(GetLastError(), c.lastError);
        }
        EXPECT_EQ(std::wstring(port), expectFound ? c.port : L"KEEP");
        // On a match, the winner's whole instance id is kept, not just its port.
        EXPECT_EQ(std::wstring(object.printInstanceId), expectFound ? Wide(c.devices[c.winner].instanceId) : L"KEEP-ID");

        // Every present device whose id can be read is named until the first bound one.
        std::vector<std::string> traced;
        for (size_t i = 0; i < c.devices.size(); ++i) {
            // Absent devices are never enumerated, and ids of 512 or more characters cannot be
            // read into id[512], so neither is traced. The list stops at the winner, because the
            // look-up ends there.
            if (c.devices[i].present && c.devices[i].instanceId.size() < 512) traced.push_back("GetPrinterDeviceBindPort:" + c.devices[i].instanceId);
            if (expectFound && static_cast<int>(i) == c.winner) break;
        }
        EXPECT_EQ(Messages(), traced);
    }
}

// FALSE tells "none matched" from "cannot tell" by its last error: whatever kept the list or a device
// from being read, never ERROR_NOT_FOUND.
TEST_F(PortBindingTest, BindPortThatCannotReadTheListOrADeviceSaysWhy) {
    // In each case, after is how many calls to function succeed before the one that fails, and
    // traced is the number of device ids logged.
    const struct {
        const char* name;
        const char* function;
        DWORD error;
        int64_t after;
        DWORD lastError;
        size_t traced;
    } cases[] = {
        {"no device list", "SetupDiGetClassDevsW", ERROR_INVALID_PARAMETER, 0, ERROR_INVALID_PARAMETER, 0},
        {"enumeration ends early", "SetupDiEnumDeviceInfo", ERROR_INVALID_HANDLE, 1, ERROR_INVALID_HANDLE, 1},
        {"matching device unreadable", "SetupDiGetDeviceInstanceIdW", ERROR_NOT_FOUND, 1, ERROR_GEN_FAILURE, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh machine, so that a failure injected or a device plugged in one
        // case does not carry into the next.
        winsim::control::UseFreshMachine(MachinePath());
        ResetState();
        // With the second model's device listed second, after = 1 lets the first device be read
        // and fails on the one that would match.
        testsupport::PlugSecondModelPrintDevice();  // enumerated after the first model's device
        InjectFault(c.function, c.error, 1, c.after);
        CPrinterDeviceObject& object = CPrinterDeviceObject::GetInstance();
        WCHAR port[64] = L"KEEP";
        SetLastError(0xDEADBEEF);
        // On the third case the injected ERROR_NOT_FOUND must come out as ERROR_GEN_FAILURE,
        // because Unread maps it away from the "none matched" answer.
        EXPECT_FALSE(object.GetPrinterDeviceBindPort(L"BRISORA40P", port));
        EXPECT_EQ(GetLastError(), c.lastError);
        EXPECT_STREQ(port, L"KEEP");
        // The field reads empty because ResetState cleared it and no device was bound.
        EXPECT_STREQ(object.printInstanceId, L"");
        EXPECT_EQ(Messages().size(), c.traced);
        // The failure is no longer pending, which proves the injected call was actually reached.
        EXPECT_FALSE(testsupport::FaultPending(c.function));
    }
}

// These are the expected trace lines for the simulated ports: USB001 is served by "USB Monitor"
// and every other port by "Local Port".
std::vector<std::string> PortLines(std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    for (const char* n : names) {
        std::string name = n;
        out.push_back("pPortName=" + name + ", pMonitorName=" + (name == "USB001" ? "USB Monitor" : "Local Port"));
    }
    return out;
}

// A match stops the scan, so "LPT1:" traces one port. A name that matches nothing traces all four:
// case, a prefix or an empty name are not matches.
TEST_F(PortBindingTest, FindPortComparesExactlyAndStopsAtTheMatch) {
    const struct {
        const wchar_t* name;
        BOOL found;
        std::vector<std::string> traced;
    } cases[] = {
        {L"USB001", TRUE, PortLines({"LPT1:", "COM1:", "FILE:", "USB001"})},
        {L"LPT1:", TRUE, PortLines({"LPT1:"})},
        {L"usb001", FALSE, PortLines({"LPT1:", "COM1:", "FILE:", "USB001"})},
        {L"USB00", FALSE, PortLines({"LPT1:", "COM1:", "FILE:", "USB001"})},
        {L"", FALSE, PortLines({"LPT1:", "COM1:", "FILE:", "USB001"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::wcslen(c.name)));
        ResetState();
        EXPECT_EQ(CPrinterDeviceObject::GetInstance().FindPortFromName(c.name), c.found);
        EXPECT_EQ(Messages(), c.traced);
    }
}

TEST_F(PortBindingTest, FindPortSeesAPortOnlyOnceTheSpoolerListsIt) {
    // Port 3 (USB001) is hidden from the spooler until 5000 ms.
    Change([](Json& m) { m["spooler"]["ports"][3]["listedFromMs"] = Json::number(5000); });
    CPrinterDeviceObject& device = CPrinterDeviceObject::GetInstance();
    EXPECT_FALSE(device.FindPortFromName(L"USB001"));
    // After 4999 ms the port is still unlisted. One more millisecond lists it, so the boundary is
    // exactly 5000 ms.
    Sleep(4999);
    EXPECT_FALSE(device.FindPortFromName(L"USB001"));
    Sleep(1);
    EXPECT_TRUE(device.FindPortFromName(L"USB001"));
}

// Each case leaves the spooler with no port list to scan. The answer is FALSE and no pPortName
// line is traced.
TEST_F(PortBindingTest, FindPortFailsWithoutAPortList) {
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"no ports", [] { Change([](Json& m) { m["spooler"]["ports"] = Json::array(); }); }},
        {"spooler stopped", [] { Change([](Json& m) { m["services"][0]["state"] = Json::number(1); }); }},
        {"no memory", [] { InjectFault("GlobalAlloc", ERROR_NOT_ENOUGH_MEMORY); }},
        {"second call fails", [] { InjectFault("EnumPortsW", ERROR_INVALID_HANDLE, 1, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        winsim::control::UseFreshMachine(MachinePath());
        ResetState();
        c.arrange();
        EXPECT_FALSE(CPrinterDeviceObject::GetInstance().FindPortFromName(L"USB001"));
        EXPECT_TRUE(Messages().empty());
    }
}

}  // namespace
