// The "Other Option" group the plug-in adds to the document option tree, and the callback that stores
// its values when the user applies the sheet.
#include <windows.h>
#include <winspool.h>

#include <cstring>

#include "Helpers.h"
#include "PrinterSettings.h"
#include "QVDrvUI.h"
#include "resource.h"

namespace {

constexpr DWORD kItemCount = 5;
constexpr ULONG_PTR kScaleIcon = 64045;  // a standard icon of the common property sheet
constexpr LPARAM kScaleLow = 10;
constexpr LPARAM kScaleHigh = 100;
constexpr LPARAM kThresholdLow = -127;
constexpr LPARAM kThresholdHigh = 127;

WCHAR gPercent[] = L"%";
WCHAR gNoUnit[] = L"";

// The core reads these for as long as the sheet is open, so they are static and shared by every call.
OPTPARAM gScaleParams[2] = {
    {sizeof(OPTPARAM), 0, 0, gPercent, kScaleIcon, 0, {0, 0}},
    {sizeof(OPTPARAM), 0, 0, nullptr, static_cast<ULONG_PTR>(kScaleLow), kScaleHigh, {0, 0}},
};
OPTPARAM gThresholdParams[2] = {
    {sizeof(OPTPARAM), 0, 0, gNoUnit, IDI_CPSUI_EMPTY, 0, {0, 0}},
    {sizeof(OPTPARAM), 0, 0, nullptr, static_cast<ULONG_PTR>(kThresholdLow), kThresholdHigh, {0, 0}},
};
OPTPARAM gTwoStateParams[2] = {
    {sizeof(OPTPARAM), 0, 0, MAKEINTRESOURCEW(IDS_CPSUI_NO), IDI_CPSUI_NO, 0, {0, 0}},
    {sizeof(OPTPARAM), 0, 0, MAKEINTRESOURCEW(IDS_CPSUI_YES), IDI_CPSUI_YES, 1, {0, 0}},
};
OPTTYPE gScaleType = {sizeof(OPTTYPE), TVOT_UDARROW, 0, 2, 0, gScaleParams, 0, {0, 0, 0}, {0, 0, 0}};
OPTTYPE gThresholdType = {sizeof(OPTTYPE), TVOT_UDARROW, 0, 2, 0, gThresholdParams, 0, {0, 0, 0}, {0, 0, 0}};
OPTTYPE gTwoStateType = {sizeof(OPTTYPE), TVOT_2STATES, 0, 2, 0, gTwoStateParams, 0, {0, 0, 0}, {0, 0, 0}};

void Fill(OPTITEM& item, POEMCUIPPARAM param, UINT nameId, BYTE level, DWORD flags, BYTE pubId, POPTTYPE type,
          LONG sel) {
    item.pName = LoadResString(param->hOEMHeap, static_cast<HINSTANCE>(param->hModule), nameId);
    item.Level = level;
    item.Flags = flags;
    item.DMPubID = pubId;
    item.pOptType = type;
    item.Sel = sel;
    item.UserData = static_cast<ULONG_PTR>(sel);  // what it showed: see StoreOptItems
}

}  // namespace

HRESULT QVDrvUI::CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) {
    if ((dwMode != OEMCUIP_DOCPROP && dwMode != OEMCUIP_PRNPROP) || !pOemCUIPParam) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    if (!pOemCUIPParam->pOEMUserData) pOemCUIPParam->pOEMUserData = reinterpret_cast<PVOID>(Ticket());
    if (dwMode == OEMCUIP_PRNPROP) {
        pOemCUIPParam->OEMCUIPCallback = NullOptItemCallback;
        return S_OK;
    }
    return BuildOptItems(pOemCUIPParam);
}

// An array shorter than the group is refused whole: filling it would write past its end.
HRESULT QVDrvUI::BuildOptItems(POEMCUIPPARAM param) {
    TraceStub(param->pPublicDM);
    if (!param->pOEMOptItems) {
        param->cOEMOptItems = kItemCount;
        return S_OK;
    }
    if (param->cOEMOptItems < kItemCount) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return E_FAIL;
    }
    param->OEMCUIPCallback = OptItemCallback;
    for (DWORD i = 0; i < param->cOEMOptItems; ++i) {
        std::memset(&param->pOEMOptItems[i], 0, sizeof(OPTITEM));
        param->pOEMOptItems[i].cbSize = sizeof(OPTITEM);
    }
    const auto* part = static_cast<const QVOemDevMode*>(param->pOEMDM);
    QVPrinterSettings settings{};
    if (part) settings = part->body;
    TraceStub(part ? &part->body : nullptr);

    OPTITEM* items = param->pOEMOptItems;
    Fill(items[0], param, IDS_OTHER_OPTION, 1, 0, DMPUB_USER + 1, nullptr, 0);
    Fill(items[1], param, IDS_IMAGE_SCALE, 2, OPTIF_CALLBACK, DMPUB_USER + 7, &gScaleType, settings.imageScale);
    Fill(items[2], param, IDS_SCRIMP_ON_PAPER, 2, OPTIF_HIDE | OPTIF_CALLBACK, DMPUB_USER + 8, &gTwoStateType,
         settings.scrimpOnPaper);
    Fill(items[3], param, IDS_BLACK_THRESHOLD, 2, OPTIF_CALLBACK, DMPUB_USER + 9, &gThresholdType,
         settings.blackThreshold);
    Fill(items[4], param, IDS_DRIVER_IMAGE_OFFSET, 2, OPTIF_CALLBACK, DMPUB_USER + 12, &gTwoStateType,
         settings.driverImageOffset);
    return S_OK;
}

LONG APIENTRY OptItemCallback(PCPSUICBPARAM pCallbackParam, POEMCUIPPARAM pOemCUIPParam) {
    if (!pCallbackParam || !pOemCUIPParam || pCallbackParam->Reason != CPSUICB_REASON_APPLYNOW) {
        return CPSUICB_ACTION_NONE;
    }
    if (!pOemCUIPParam->pOEMOptItems || pOemCUIPParam->cOEMOptItems < kItemCount) return CPSUICB_ACTION_NONE;
    QVDrvUI::StoreOptItemsOf(reinterpret_cast<ULONG_PTR>(pOemCUIPParam->pOEMUserData), pOemCUIPParam);
    return CPSUICB_ACTION_NONE;
}

// Each item keeps in its UserData the value it showed when it was filled, or at the items' last store:
// only an item the user changed since goes over the printer's record as it stands, so values the items
// showed from a DEVMODE that did not carry the record, or that another program stored since, are kept.
// The store goes through the handle of the newest sheet open with one on the items' printer, or the one a
// device sheet of it left open; with neither, or with a record that cannot be read, nothing is stored.
void QVDrvUI::StoreOptItems(POEMCUIPPARAM param) {
    AutoLock guard(&m_lock);
    AutoLock store(&StoreLock());
    HANDLE printer = ContextPrinter(param->pPrinterName);
    QVPrinterSettings record;
    if (!printer || !ReadPrinterSettings(printer, &record)) return;
    OPTITEM* items = param->pOEMOptItems;
    auto changed = [items](int i) { return items[i].Sel != static_cast<LONG>(items[i].UserData); };
    if (changed(1)) record.imageScale = static_cast<int16_t>(items[1].Sel);
    if (changed(2)) record.scrimpOnPaper = static_cast<int8_t>(items[2].Sel);
    if (changed(3)) record.blackThreshold = static_cast<int16_t>(items[3].Sel);
    if (changed(4)) record.driverImageOffset = static_cast<int8_t>(items[4].Sel);
    if (!StoreRecord(printer, static_cast<QVOemDevMode*>(param->pOEMDM), param->pPublicDM, &record)) return;
    for (DWORD i = 1; i < kItemCount; ++i) items[i].UserData = static_cast<ULONG_PTR>(items[i].Sel);
}

// The core may apply items of an object it has already let go, or is letting go on another thread: the
// controller is then not found, or is found and counted in one step, and does not go before the store ends.
// Nothing but the count happens under the lookup's lock, which the page-add function may need meanwhile.
void QVDrvUI::StoreOptItemsOf(ULONG_PTR ticket, POEMCUIPPARAM param) {
    QVDrvUI* owner = nullptr;
    WhileLive(ticket, [&owner](QVDrvUI* live) {
        owner = live;
        InterlockedIncrement(&live->m_storesUnderWay);
    });
    if (!owner) return;
    owner->StoreOptItems(param);
    InterlockedDecrement(&owner->m_storesUnderWay);
}

LONG APIENTRY NullOptItemCallback(PCPSUICBPARAM, POEMCUIPPARAM) { return CPSUICB_ACTION_NONE; }

HRESULT SetNullOptItemCallback(POEMCUIPPARAM pOemCUIPParam) {
    if (pOemCUIPParam) pOemCUIPParam->OEMCUIPCallback = NullOptItemCallback;
    return S_OK;
}
