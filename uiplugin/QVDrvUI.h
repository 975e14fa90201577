// The driver UI controller: the plug-in's pages on the printer's document and device property sheets, the
// dialog procedure they share, and the option items.
#pragma once
#include <windows.h>
#include <prcomoem.h>

#include <cstddef>
#include <string>

#include "LiveObject.h"
#include "PrinterSettings.h"
#include "QVLock.h"
#include "SheetContext.h"

class CAboutPage;
class CDocLayoutPage;
class CDocPaperSizeManagePage;
class VPage;

enum SheetKind { kDocumentSheet = 1, kDeviceSheet = 2 };

// One property sheet, made at its INIT: its pages, its printer handle and the record its pages show and
// change, so that nothing another sheet, a MERGE or a closed sheet does changes what it shows or sends. It
// owns its pages; they name it as their owner.
//
// It goes with its last hold: the controller's from its INIT to its DESTROY, its INIT's while that adds
// pages, and one for each message of its pages' dialogs under way on any thread. So a DESTROY never frees
// it under a message, and never waits for one: once ended, nothing holds it anew and its pages handle
// nothing more.
class QVSheet {
public:
    explicit QVSheet(SheetKind kind = kDocumentSheet);
    // Deletes its pages and closes the printer handle it opened.
    virtual ~QVSheet();
    QVSheet(const QVSheet&) = delete;
    QVSheet& operator=(const QVSheet&) = delete;

    // False once it ended.
    bool Hold();
    // The last hold let go deletes it.
    void Unhold();
    // Its DESTROY, or its controller's end, under the store lock: lets go of the controller's hold, and of a
    // command's document left open on its handle, which may be the host's.
    void End();
    bool Ended() const;
    // The sheet a page dialog's DWLP_USER names, held; null when it names none, or one that ended.
    static QVSheet* HeldBy(HWND dialog);

    // The sheet's apply reached one of its pages: its printer settings page commits, if it has one.
    void ApplySettingsPage();
    // The printer handle it opened, which it then no longer closes; null when it works on the core's.
    HANDLE TakeOwnPrinter();

    const SheetKind kind;
    SheetContext context{};
    QVPrinterSettings record{};
    CDocLayoutPage* layoutPage = nullptr;
    CDocPaperSizeManagePage* paperPage = nullptr;
    CAboutPage* aboutPage = nullptr;
    // Whether context.hPrinter is the handle this sheet opened; the core's own is never closed here.
    BOOL ownsPrinter = FALSE;
    LPARAM initParam = 0;  // the core's OEMUIPSPARAM of its INIT
    std::wstring printerName;
    ULONG_PTR id = 0;      // what the host's UserData holds for it: never given to another of its sheets
    QVSheet* next = nullptr;

private:
    // Both under VWindow::Lock().
    LONG m_holds = 1;
    bool m_ended = false;
};

class QVDrvUI : public LiveObject<QVDrvUI> {
public:
    // holder, when given, is held once for each open sheet, from the moment the sheet is made until its
    // DESTROY.
    explicit QVDrvUI(IUnknown* holder = nullptr) : m_pHolder(holder) {}
    virtual ~QVDrvUI();
    QVDrvUI(const QVDrvUI&) = delete;
    QVDrvUI& operator=(const QVDrvUI&) = delete;

    HRESULT CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam);
    // The count query without an item array; otherwise fills the five items of the "Other Option"
    // group, E_FAIL with ERROR_INSUFFICIENT_BUFFER when the array is shorter.
    HRESULT BuildOptItems(POEMCUIPPARAM pOemCUIPParam);
    // The user applied the option items of the controller the ticket names: the ones changed since they
    // were filled, or since their last store, go over the printer's record as it stands.
    static void StoreOptItemsOf(ULONG_PTR ticket, POEMCUIPPARAM pOemCUIPParam);
    // Any kind other than kDeviceSheet is the document sheet. INIT makes a sheet and DESTROY ends it; the
    // PROPSHEETUI_INFO's UserData names the sheet between the two.
    HRESULT PropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam, SheetContext* object, SheetKind kind);
    // Hands the page to the sheet through the core's page-add function; E_FAIL when it was not added.
    HRESULT AddPropPage(PPROPSHEETUI_INFO pPSUIInfo, VPage* page);

private:
    void StoreOptItems(POEMCUIPPARAM pOemCUIPParam);
    HRESULT InitSheet(PPROPSHEETUI_INFO pPSUIInfo, SheetContext* object, SheetKind kind);
    HRESULT AddPages(PPROPSHEETUI_INFO pPSUIInfo, QVSheet* sheet);
    // True when it ended a sheet, whose hold on the holder the caller then lets go.
    bool DestroySheet(PPROPSHEETUI_INFO pPSUIInfo, SheetKind kind);
    QVSheet* FindSheet(PPROPSHEETUI_INFO pPSUIInfo, SheetKind kind) const;
    // The handle of the newest open sheet on that printer, else the one a device sheet of it left open;
    // null without either.
    HANDLE ContextPrinter(LPCWSTR printerName) const;
    template <class Page>
    HRESULT MakePage(PPROPSHEETUI_INFO pPSUIInfo, QVSheet* sheet, Page** member, bool withContext);

    QVSheet* m_pSheets = nullptr;  // open, newest first
    ULONG_PTR m_lastId = 0;
    // A device sheet's handle stays open after its DESTROY until the next INIT or the controller goes.
    HANDLE m_keptPrinter = nullptr;
    std::wstring m_keptPrinterName;
    IUnknown* m_pHolder;
    mutable QVLock m_lock;
    LONG m_storesUnderWay = 0;  // the items' stores that found this controller and have not ended
};

// Stores the option items' values when the user applies the sheet; always CPSUICB_ACTION_NONE.
LONG APIENTRY OptItemCallback(PCPSUICBPARAM pCallbackParam, POEMCUIPPARAM pOemCUIPParam);
LONG APIENTRY NullOptItemCallback(PCPSUICBPARAM pCallbackParam, POEMCUIPPARAM pOemCUIPParam);
// Kept for a caller that wants the printer sheet's callback alone; nothing here calls it.
HRESULT SetNullOptItemCallback(POEMCUIPPARAM pOemCUIPParam);

// The dialog procedure of every plug-in page.
INT_PTR CALLBACK PageDlgProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Whether a dialog still runs on PageDlgProc, a sheet still exists or a page message is under way: the
// module must stay loaded while one does, whatever became of the objects.
bool PagesInUse();

// The calling thread's UI language and locale: English on an English system, Chinese otherwise. Nothing
// calls it in this build: pages and strings come in the language the resource loader picks.
BOOL SetUILanguage();
