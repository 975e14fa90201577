#include "QVDrvUI.h"

#include <commctrl.h>
#include <compstui.h>
#include <winspool.h>

#include <initializer_list>
#include <new>

#include "AboutPage.h"
#include "DocLayoutPage.h"
#include "DocPaperSizeManagePage.h"
#include "Module.h"
#include "PrinterSettings.h"
#include "QVLock.h"

namespace {

SheetKind Normalised(SheetKind kind) { return kind == kDeviceSheet ? kDeviceSheet : kDocumentSheet; }

// A page goes with its sheet. A dialog the host has not destroyed yet gets it back unhooked, so that its
// apply no longer reaches the sheet; a page never shown is one the dialog procedure no longer takes.
template <class Page>
void EndPage(Page*& page, const QVSheet* sheet) {
    if (!page) return;
    if (page->m_hDialog && IsWindow(page->m_hDialog) &&
        GetWindowLongPtrW(page->m_hDialog, DWLP_USER) == reinterpret_cast<LONG_PTR>(sheet)) {
        SetWindowLongPtrW(page->m_hDialog, DWLP_USER, 0);
    }
    delete page;
    page = nullptr;
}

}  // namespace

namespace {
LONG gSheets = 0;
}  // namespace

QVSheet::QVSheet(SheetKind kind) : kind(kind) { InterlockedIncrement(&gSheets); }

// Nothing holds it any more, so no message is under way in its pages: they and their dialogs let go of each
// other under the window lock, which a message takes to find them.
QVSheet::~QVSheet() {
    {
        AutoLock guard(&VWindow::Lock());
        EndPage(layoutPage, this);
        EndPage(paperPage, this);
        EndPage(aboutPage, this);
    }
    if (ownsPrinter) ClosePrinter(context.hPrinter);
    InterlockedDecrement(&gSheets);
}

bool QVSheet::Hold() {
    AutoLock guard(&VWindow::Lock());
    if (m_ended) return false;
    ++m_holds;
    return true;
}

void QVSheet::Unhold() {
    bool last;
    {
        AutoLock guard(&VWindow::Lock());
        last = --m_holds == 0;
    }
    if (last) delete this;
}

void QVSheet::End() {
    {
        AutoLock guard(&VWindow::Lock());
        if (m_ended) return;
        m_ended = true;
    }
    if (context.hPrinter) VPage::EndDocumentLeftOpen(context.hPrinter);
    Unhold();
}

bool QVSheet::Ended() const {
    AutoLock guard(&VWindow::Lock());
    return m_ended;
}

// A sheet clears the DWLP_USER of its pages' dialogs, under the same lock, before it goes: what one names
// is there to hold.
QVSheet* QVSheet::HeldBy(HWND dialog) {
    AutoLock guard(&VWindow::Lock());
    LONG_PTR owner = GetWindowLongPtrW(dialog, DWLP_USER);
    if (owner == 0 || owner == -1) return nullptr;
    auto* sheet = reinterpret_cast<QVSheet*>(owner);
    return sheet->Hold() ? sheet : nullptr;
}

// The result does not stop the sheet.
void QVSheet::ApplySettingsPage() {
    if (layoutPage) layoutPage->Apply();
}

HANDLE QVSheet::TakeOwnPrinter() {
    HANDLE own = ownsPrinter ? context.hPrinter : nullptr;
    ownsPrinter = FALSE;
    return own;
}

// Whatever sheet is still open ends with the controller, and so does a device sheet's handle. Option items
// find it no more from the start, and their stores that found it before end first: they need the lock
// below, so it waits for them without holding any.
QVDrvUI::~QVDrvUI() {
    Forget();
    while (InterlockedCompareExchange(&m_storesUnderWay, 0, 0) != 0) Sleep(0);
    AutoLock guard(&m_lock);
    AutoLock store(&StoreLock());  // see DestroySheet
    while (QVSheet* sheet = m_pSheets) {
        m_pSheets = sheet->next;
        sheet->End();
    }
    if (m_keptPrinter) ClosePrinter(m_keptPrinter);
    m_keptPrinter = nullptr;
}

HRESULT QVDrvUI::PropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam, SheetContext* object, SheetKind kind) {
    if (!pPSUIInfo || pPSUIInfo->Version != PROPSHEETUI_INFO_VERSION) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    switch (pPSUIInfo->Reason) {
    case PROPSHEETUI_REASON_INIT:
        return InitSheet(pPSUIInfo, object, Normalised(kind));
    case PROPSHEETUI_REASON_DESTROY:
        // Let go outside the lock; the caller's own hold keeps this controller for the rest of the call.
        if (DestroySheet(pPSUIInfo, Normalised(kind)) && m_pHolder) m_pHolder->Release();
        pPSUIInfo->Result = 1;
        return S_OK;
    case PROPSHEETUI_REASON_SET_RESULT: {
        auto* result = reinterpret_cast<PSETRESULT_INFO>(lParam);
        if (!result) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return E_FAIL;
        }
        pPSUIInfo->Result = static_cast<ULONG_PTR>(result->Result);
        return S_OK;
    }
    default:  // no header or icon of our own
        pPSUIInfo->Result = 1;
        return S_OK;
    }
}

template <class Page>
HRESULT QVDrvUI::MakePage(PPROPSHEETUI_INFO pPSUIInfo, QVSheet* sheet, Page** member, bool withContext) {
    Page* page = new (std::nothrow) Page;
    *member = page;
    if (page) {
        page->SetOwner(sheet);
        if (withContext) page->SetContext(&sheet->context);
    }
    return AddPropPage(pPSUIInfo, page);
}

// The lock is held throughout; the core's page-add function may call back on this thread. A sheet made
// here lives until its DESTROY even when a page cannot be added: pages already added are the host's to
// show until then. A second INIT of a sheet that is still open makes none.
HRESULT QVDrvUI::InitSheet(PPROPSHEETUI_INFO pPSUIInfo, SheetContext* object, SheetKind kind) {
    AutoLock guard(&m_lock);
    auto* param = reinterpret_cast<POEMUIPSPARAM>(pPSUIInfo->lParamInit);
    if (!param || !object) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    for (const QVSheet* open = m_pSheets; open; open = open->next) {
        if (open->kind == kind && open->id == pPSUIInfo->UserData) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return E_FAIL;
        }
    }
    auto* sheet = new (std::nothrow) QVSheet(kind);
    if (!sheet) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return E_FAIL;
    }
    // The next INIT takes the place of a handle a device sheet left open.
    if (m_keptPrinter) ClosePrinter(m_keptPrinter);
    m_keptPrinter = nullptr;

    sheet->context = *object;
    sheet->context.hPrinter = param->hPrinter;
    sheet->context.pOemDevMode = static_cast<QVOemDevMode*>(param->pOEMDM);
    sheet->context.pPublicDM = param->pPublicDM;
    sheet->context.pSettings = &sheet->record;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE own = nullptr;
    if (OpenPrinterW(param->pPrinterName, &own, &defaults)) {
        sheet->context.hPrinter = own;
        sheet->ownsPrinter = TRUE;
    }
    // Its page shows the printer's record as it stands, or what its DEVMODE carries when that cannot be
    // read. What it shows decides nothing a store keeps: a store takes only what the user changed.
    if (kind == kDocumentSheet && !ReadPrinterSettings(sheet->context.hPrinter, &sheet->record) &&
        sheet->context.pOemDevMode) {
        sheet->record = sheet->context.pOemDevMode->body;
    }
    sheet->initParam = pPSUIInfo->lParamInit;
    if (param->pPrinterName) sheet->printerName = param->pPrinterName;
    sheet->id = ++m_lastId;
    sheet->next = m_pSheets;
    m_pSheets = sheet;
    pPSUIInfo->UserData = sheet->id;
    // Held before any page is added: the page-add function may end this sheet, and others, at once.
    if (m_pHolder) m_pHolder->AddRef();

    sheet->Hold();  // so that a DESTROY called back from the page-add function cannot free it here
    HRESULT hr = AddPages(pPSUIInfo, sheet);
    bool ended = sheet->Ended();
    sheet->Unhold();
    if (ended) return E_FAIL;
    if (SUCCEEDED(hr)) pPSUIInfo->Result = 1;
    return hr;
}

// A sheet ended by a DESTROY called back from the page-add function gets no more pages.
HRESULT QVDrvUI::AddPages(PPROPSHEETUI_INFO pPSUIInfo, QVSheet* sheet) {
    if (sheet->kind == kDeviceSheet) return MakePage(pPSUIInfo, sheet, &sheet->aboutPage, false);
    HRESULT hr = MakePage(pPSUIInfo, sheet, &sheet->layoutPage, true);
    if (FAILED(hr) || sheet->Ended()) return hr;
    hr = MakePage(pPSUIInfo, sheet, &sheet->paperPage, true);
    if (FAILED(hr) || sheet->Ended()) return hr;
    return MakePage(pPSUIInfo, sheet, &sheet->aboutPage, false);
}

// The sheet the host means: the one its UserData names, as the common property sheet UI hands it back, or
// for a host that does not (UserData holding no id of ours), the one made from the same OEMUIPSPARAM.
// Nothing else: a DESTROY naming a sheet already ended, or no open sheet, ends none.
QVSheet* QVDrvUI::FindSheet(PPROPSHEETUI_INFO pPSUIInfo, SheetKind kind) const {
    const ULONG_PTR named = pPSUIInfo->UserData;
    const bool ours = named != 0 && named <= m_lastId;
    for (QVSheet* sheet = m_pSheets; sheet; sheet = sheet->next) {
        if (sheet->kind != kind) continue;
        if (ours ? sheet->id == named : pPSUIInfo->lParamInit && sheet->initParam == pPSUIInfo->lParamInit) {
            return sheet;
        }
    }
    return nullptr;
}

// The device sheet's handle stays open, as the controller's context did, until the next INIT or the
// controller goes. The host's UserData keeps naming the ended sheet: the same DESTROY again ends nothing.
// A message of its pages under way on another thread, or the one this DESTROY is called back from, keeps
// it until that message ends; DESTROY waits only for a use of its handle or DEVMODE under way.
bool QVDrvUI::DestroySheet(PPROPSHEETUI_INFO pPSUIInfo, SheetKind kind) {
    AutoLock guard(&m_lock);
    QVSheet* sheet = FindSheet(pPSUIInfo, kind);
    if (!sheet) return false;
    for (QVSheet** link = &m_pSheets; *link; link = &(*link)->next) {
        if (*link == sheet) {
            *link = sheet->next;
            break;
        }
    }
    if (kind == kDeviceSheet) {
        HANDLE own = sheet->TakeOwnPrinter();
        if (own) {
            if (m_keptPrinter) ClosePrinter(m_keptPrinter);
            m_keptPrinter = own;
            m_keptPrinterName = sheet->printerName;
        }
    }
    // A page's use of the printer handle or the DEVMODE under way ends first; one after finds the sheet
    // ended. The host may free what it owns of them once this returns.
    AutoLock store(&StoreLock());
    sheet->End();
    return true;
}

// Printer names are compared as the spooler does, without regard to case. Items that name no printer could
// be any printer's: they get none.
HANDLE QVDrvUI::ContextPrinter(LPCWSTR printerName) const {
    if (!printerName) return nullptr;
    auto named = [printerName](const std::wstring& name) { return lstrcmpiW(name.c_str(), printerName) == 0; };
    for (const QVSheet* sheet = m_pSheets; sheet; sheet = sheet->next) {
        if (sheet->context.hPrinter && named(sheet->printerName)) return sheet->context.hPrinter;
    }
    return m_keptPrinter && named(m_keptPrinterName) ? m_keptPrinter : nullptr;
}

// A negative answer of the page-add function is one of its error codes, not a page.
HRESULT QVDrvUI::AddPropPage(PPROPSHEETUI_INFO pPSUIInfo, VPage* page) {
    if (!pPSUIInfo || !pPSUIInfo->pfnComPropSheet || !page) return E_FAIL;
    PROPSHEETPAGEW_V4 psp{};  // the whole structure, header bitmap included
    psp.dwSize = sizeof psp;
    psp.dwFlags = PSP_DEFAULT;
    psp.hInstance = ghModule;
    psp.pszTemplate = MAKEINTRESOURCEW(LOWORD(page->GetTemplateId()));
    psp.pfnDlgProc = PageDlgProc;
    psp.lParam = static_cast<LPARAM>(page->Ticket());
    LONG_PTR added = pPSUIInfo->pfnComPropSheet(pPSUIInfo->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                                reinterpret_cast<LPARAM>(&psp), 0);
    return added > 0 ? S_OK : E_FAIL;
}

namespace {
LONG gPageDialogs = 0;
// Marks a dialog counted in gPageDialogs: one destroyed before its WM_INITDIALOG was never counted.
constexpr wchar_t kCountedProperty[] = L"Velumor.PageDialog";
}  // namespace

bool PagesInUse() {
    return InterlockedCompareExchange(&gPageDialogs, 0, 0) != 0 || InterlockedCompareExchange(&gSheets, 0, 0) != 0 ||
           VWindow::CallsUnderWay() != 0;
}

// The page takes over its dialog at WM_INITDIALOG, so its own message map sees every later message
// first; what it leaves comes here through the dialog manager.
INT_PTR CALLBACK PageDlgProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_NCDESTROY:
        if (RemovePropW(hwnd, kCountedProperty)) InterlockedDecrement(&gPageDialogs);
        return FALSE;
    case WM_INITDIALOG: {
        // Unmarked, it stays counted for good: the module then stays loaded, which is the safe side.
        if (!GetPropW(hwnd, kCountedProperty)) {
            InterlockedIncrement(&gPageDialogs);
            SetPropW(hwnd, kCountedProperty, reinterpret_cast<HANDLE>(1));
        }
        auto* psp = reinterpret_cast<LPPROPSHEETPAGEW>(lParam);
        VPage* page = nullptr;
        {
            // A host may show a page after its sheet's DESTROY: it then shows nothing and stores nothing. A
            // page takes one dialog: another made from the same description gets nothing of it either.
            AutoLock guard(&VWindow::Lock());
            page = psp ? VPage::Find(static_cast<ULONG_PTR>(psp->lParam)) : nullptr;
            if (!page || (page->m_hDialog && IsWindow(page->m_hDialog)) || !page->Hold()) return FALSE;
            SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(page->GetOwner()));
            page->m_hDialog = hwnd;
            page->SubclassWindow(hwnd);
        }
        BOOL handled = FALSE;
        LRESULT result = page->InitPage(WM_INITDIALOG, wParam, lParam, handled);
        page->Unhold();
        return result;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<LPNMHDR>(lParam);
        if (!header) return FALSE;
        if (header->code == PSN_APPLY) {
            if (QVSheet* sheet = QVSheet::HeldBy(hwnd)) {
                sheet->ApplySettingsPage();
                sheet->Unhold();
            }
            return TRUE;
        }
        return header->code == PSN_KILLACTIVE || header->code == PSN_SETACTIVE;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) != BN_CLICKED) return FALSE;
        SendMessageW(GetParent(hwnd), PSM_CHANGED, reinterpret_cast<WPARAM>(hwnd), 0);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL SetUILanguage() {
    LANGID system = GetSystemDefaultLangID();
    LANGID chosen = SetThreadUILanguage(PRIMARYLANGID(system) == LANG_ENGLISH ? MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)
                                                                              : MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
    return SetThreadLocale(MAKELCID(chosen, SORT_DEFAULT));
}
