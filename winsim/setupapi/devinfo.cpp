/*
 * Simulates the SetupAPI calls that enumerate devices and device interfaces, working from the
 * machine description that winsim keeps as JSON. SetupDiGetClassDevsW copies the matching device
 * records, together with their interfaces, into a DevInfoSet held behind a new handle. The other
 * calls find the set again through that handle. They address a device by DevInst, its one-based
 * position in the set, and an interface by the Reserved field, its one-based position in the
 * interface list. A set therefore keeps the view from when it was made until
 * SetupDiDestroyDeviceInfoList releases it.
 */
#include <windows.h>
#include <setupapi.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "../core/devices.h"
#include "../core/handles.h"
#include "../core/text.h"


namespace {

using winsim::Json;

// A device information set is a snapshot of the devices (and their interfaces) at the time it was made.
class DevInfoSet : public winsim::Object {
public:
    struct Interface {
        // Index into devices of the owning device. It is taken as devices.size() just before that
        // device is pushed, so it matches the device's own slot.
        size_t device;
        GUID classGuid;
        std::string path;
    };
    std::vector<Json> devices;
    std::vector<Interface> interfaces;
};

// Accepts only the braced, hyphenated form; %x also reads upper-case hex. If fewer than 11 fields
// are read, the call returns false and g is left untouched.
bool ParseGuid(const std::string& text, GUID* g) {
    unsigned d1, d2, d3, b[8];
    if (std::sscanf(text.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &d1, &d2, &d3, &b[0], &b[1], &b[2], &b[3],
                    &b[4], &b[5], &b[6], &b[7]) != 11)
        return false;
    g->Data1 = d1;
    g->Data2 = static_cast<uint16_t>(d2);
    g->Data3 = static_cast<uint16_t>(d3);
    for (int i = 0; i < 8; ++i) g->Data4[i] = static_cast<uint8_t>(b[i]);
    return true;
}

// Returns null and sets ERROR_INVALID_HANDLE when the handle does not name a DevInfoSet.
DevInfoSet* SetOf(HDEVINFO h) {
    auto* set = winsim::LookupAs<DevInfoSet>(h);
    if (!set) SetLastError(ERROR_INVALID_HANDLE);
    return set;
}

// The set's device a SP_DEVINFO_DATA names, or null (ERROR_INVALID_PARAMETER).
const Json* DeviceOf(DevInfoSet* set, PSP_DEVINFO_DATA data) {
    if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA)) {
        SetLastError(data ? ERROR_INVALID_USER_BUFFER : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // DevInst is one-based: 0 never names a device, so a zeroed structure is refused; DevInst 3
    // selects devices[2].
    if (data->DevInst == 0 || data->DevInst > set->devices.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return &set->devices[data->DevInst - 1];
}

void FillDevInfo(const Json& device, size_t index, PSP_DEVINFO_DATA data) {
    // Zeroed first, because ParseGuid leaves its target untouched when it fails; a device with no
    // classGuid, or an unreadable one, thus reports zeros.
    std::memset(&data->ClassGuid, 0, sizeof data->ClassGuid);
    ParseGuid(winsim::StringAt(device, "classGuid", ""), &data->ClassGuid);
    data->DevInst = static_cast<DWORD>(index + 1);
    data->Reserved = 0;
}

// When winsim::TakeFault yields a fault for this function, its code becomes the last error and the
// caller reports failure.
bool Failing(const char* function) {
    uint32_t fault;
    if (!winsim::TakeFault(function, &fault)) return false;
    SetLastError(fault);
    return true;
}

}  // namespace

// Simplified: hwndParent and profiles are ignored; device setup classes are known only where a device
// names its "classGuid"; the enumerator is compared with the device's "enumerator" field.
extern "C" HDEVINFO WINAPI SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND, DWORD Flags) {
    // Here a fault is taken before the arguments are checked, so even a call with bad arguments
    // consumes it.
    if (Failing("SetupDiGetClassDevsW")) return INVALID_HANDLE_VALUE;
    bool interfaces = (Flags & DIGCF_DEVICEINTERFACE) != 0;
    bool allClasses = (Flags & DIGCF_ALLCLASSES) != 0;
    // A class GUID is required unless DIGCF_ALLCLASSES asks for every class.
    if (!ClassGuid && !allClasses) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string classText = ClassGuid ? winsim::devices::GuidText(ClassGuid) : std::string();
    std::string enumerator = Enumerator ? winsim::ToUtf8(Enumerator) : std::string();
    auto* set = new DevInfoSet;
    // The snapshot stays held through the loop; the matching devices are copied into the set, so
    // later changes to the machine do not reach it.
    const auto view = winsim::Machine::Instance().Snapshot();
    const Json& machine = *view;
    for (const Json& d : winsim::devices::All(machine)) {
        if ((Flags & DIGCF_PRESENT) && !winsim::devices::Present(d)) continue;
        if (!enumerator.empty() && !winsim::devices::SameText(winsim::StringAt(d, "enumerator", ""), enumerator)) continue;
        // In interface mode, a device is kept only if at least one of its interfaces matches; the
        // interfaces are recorded with the index the device takes when it is pushed below.
        if (interfaces) {
            std::vector<DevInfoSet::Interface> found;
            if (d.has_field("interfaces")) {
                for (const Json& i : d.at("interfaces").as_array()) {
                    std::string cls = winsim::StringAt(i, "class", "");
                    if (!allClasses && !winsim::devices::SameText(cls, classText)) continue;
                    DevInfoSet::Interface entry{set->devices.size(), GUID{}, winsim::StringAt(i, "devicePath", "")};
                    ParseGuid(cls, &entry.classGuid);
                    found.push_back(entry);
                }
            }
            if (found.empty()) continue;
            set->interfaces.insert(set->interfaces.end(), found.begin(), found.end());
        } else if (!allClasses && !winsim::devices::SameText(winsim::StringAt(d, "classGuid", ""), classText)) {
            continue;
        }
        set->devices.push_back(d);
    }
    return winsim::NewHandle(set);
}

extern "C" BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA data) {
    DevInfoSet* set = SetOf(DeviceInfoSet);
    if (!set) return FALSE;
    // The structure is checked before the fault, so a bad cbSize fails without consuming a fault.
    if (!data || data->cbSize != sizeof(SP_DEVINFO_DATA)) {
        SetLastError(data ? ERROR_INVALID_USER_BUFFER : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Failing("SetupDiEnumDeviceInfo")) return FALSE;
    // Callers count MemberIndex up from 0 until ERROR_NO_MORE_ITEMS ends the enumeration.
    if (MemberIndex >= set->devices.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    FillDevInfo(set->devices[MemberIndex], MemberIndex, data);
    return TRUE;
}

// Simplified: interfaces are always enumerated over the whole set (DeviceInfoData filters by device).
extern "C" BOOL WINAPI SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                                   const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                                   PSP_DEVICE_INTERFACE_DATA data) {
    DevInfoSet* set = SetOf(DeviceInfoSet);
    if (!set) return FALSE;
    if (!InterfaceClassGuid || !data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
        SetLastError(data && InterfaceClassGuid ? ERROR_INVALID_USER_BUFFER : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Only matching interfaces are counted, so MemberIndex indexes the matches: with stored
    // classes A, B, A and A requested, index 1 returns the third entry, with Reserved set to 3.
    DWORD seen = 0;
    for (size_t i = 0; i < set->interfaces.size(); ++i) {
        const DevInfoSet::Interface& entry = set->interfaces[i];
        if (!IsEqualGUID(entry.classGuid, *InterfaceClassGuid)) continue;
        // DevInst is one-based while entry.device is zero-based, hence the + 1.
        if (DeviceInfoData && DeviceInfoData->DevInst != entry.device + 1) continue;
        if (seen++ != MemberIndex) continue;
        data->InterfaceClassGuid = entry.classGuid;
        data->Flags = 0x1;  // SPINT_ACTIVE
        // Stores the entry's one-based position for SetupDiGetDeviceInterfaceDetailW, which
        // refuses a 0 here.
        data->Reserved = i + 1;
        return TRUE;
    }
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
}

extern "C" BOOL WINAPI SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet, PSP_DEVICE_INTERFACE_DATA ifData,
                                                        PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD size,
                                                        PDWORD required, PSP_DEVINFO_DATA devData) {
    DevInfoSet* set = SetOf(DeviceInfoSet);
    if (!set) return FALSE;
    if (!ifData || ifData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) || ifData->Reserved == 0 ||
        ifData->Reserved > set->interfaces.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Failing("SetupDiGetDeviceInterfaceDetailW")) return FALSE;
    const DevInfoSet::Interface& entry = set->interfaces[ifData->Reserved - 1];
    std::wstring path = winsim::FromUtf8(entry.path);
    // The bytes needed are those up to DevicePath plus the path and its terminator: a 10-character
    // path adds 22 bytes.
    DWORD need = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) + (path.size() + 1) * sizeof(WCHAR));
    // A null detail with size 0 is a size query: it sets required, then fails with
    // ERROR_INSUFFICIENT_BUFFER.
    if (!detail) {
        if (size != 0) {
            SetLastError(ERROR_INVALID_USER_BUFFER);
            return FALSE;
        }
    } else if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    if (required) *required = need;
    if (!detail || size < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(detail->DevicePath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    // devData is checked only after the path is copied, so a bad cbSize here fails with the detail
    // already written.
    if (devData) {
        if (devData->cbSize != sizeof(SP_DEVINFO_DATA)) {
            SetLastError(ERROR_INVALID_USER_BUFFER);
            return FALSE;
        }
        FillDevInfo(set->devices[entry.device], entry.device, devData);
    }
    return TRUE;
}

// Simplified: only the hardware and compatible id lists are known properties.
extern "C" BOOL WINAPI SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                                         DWORD Property, PDWORD type, PBYTE buffer, DWORD size,
                                                         PDWORD required) {
    DevInfoSet* set = SetOf(DeviceInfoSet);
    if (!set) return FALSE;
    const Json* device = DeviceOf(set, DeviceInfoData);
    if (!device) return FALSE;
    if (Failing("SetupDiGetDeviceRegistryPropertyW")) return FALSE;
    // Any property other than these two, or an empty list, ends in ERROR_INVALID_DATA.
    const char* field = Property == SPDRP_HARDWAREID ? "hardwareIds" : (Property == SPDRP_COMPATIBLEIDS ? "compatibleIds" : nullptr);
    if (!field || !device->has_field(field) || device->at(field).size() == 0) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    // Builds a REG_MULTI_SZ: each id ends in a terminator and a final one follows, so the ids "A"
    // and "BC" give "A\0BC\0\0", 6 WCHARs or 12 bytes.
    std::wstring multi;
    for (const Json& id : device->at(field).as_array()) {
        multi += winsim::FromUtf8(id.as_string());
        multi += L'\0';
    }
    multi += L'\0';
    DWORD need = static_cast<DWORD>(multi.size() * sizeof(WCHAR));
    if (type) *type = REG_MULTI_SZ;
    if (required) *required = need;
    if (!buffer || size < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, multi.data(), need);
    return TRUE;
}

extern "C" BOOL WINAPI SetupDiGetDeviceInstanceIdW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                                   PWSTR DeviceInstanceId, DWORD DeviceInstanceIdSize,
                                                   PDWORD RequiredSize) {
    DevInfoSet* set = SetOf(DeviceInfoSet);
    if (!set) return FALSE;
    const Json* device = DeviceOf(set, DeviceInfoData);
    if (!device) return FALSE;
    if (Failing("SetupDiGetDeviceInstanceIdW")) return FALSE;
    std::wstring id = winsim::FromUtf8(winsim::StringAt(*device, "instanceId", ""));
    // The size is counted in characters, including the terminator, while the two calls above count
    // in bytes.
    if (RequiredSize) *RequiredSize = static_cast<DWORD>(id.size() + 1);
    if (!DeviceInstanceId || DeviceInstanceIdSize < id.size() + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(DeviceInstanceId, id.c_str(), (id.size() + 1) * sizeof(WCHAR));
    return TRUE;
}

extern "C" BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
    // The type is checked first, so a handle of another kind is refused rather than released here.
    if (!winsim::LookupAs<DevInfoSet>(DeviceInfoSet) || !winsim::Release(DeviceInfoSet)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
