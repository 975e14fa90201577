// Velumor's COM face: the class factory, the OEM UI plug-in object and the module's counters.
#pragma once
#include <windows.h>
#include <prcomoem.h>

#include "Module.h"
#include "QVDrvUI.h"
#include "SheetContext.h"

class QVPrinterConfig;

// DllGetClassObject compares the requested class with this GUID and answers
// CLASS_E_CLASSNOTAVAILABLE for any other.
DEFINE_GUID(CLSID_OEMUI, 0xABCE80D7, 0x9F46, 0x11D1, 0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC);

// Raised in each COemUI2 constructor and lowered in its destructor; DllCanUnloadNow answers S_OK
// only while this, glServerLocks and PagesInUse() are all idle.
extern LONG glLiveObjects;
// LockServer moves this by one per call; an unlock below zero is not stopped.
extern LONG glServerLocks;

// One factory is made per DllGetClassObject call: the QueryInterface there adds the caller's
// reference and the creator's Release drops its own, so a refused interface deletes the factory at
// once.
class COemCF final : public IClassFactory {
public:
    COemCF() = default;

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppv) override;
    STDMETHOD(LockServer)(BOOL fLock) override;

private:
    // Starts at 1 for the creating code's own reference, which it drops with Release after handing
    // out the interface.
    LONG m_cRef = 1;
};

// Made by COemCF::CreateInstance; owns the QVDrvUI, the settings and the config it allocates, and
// releases the core helper in its destructor.
class COemUI2 : public IPrintOemUI2 {
public:
    COemUI2();
    COemUI2(const COemUI2&) = delete;
    COemUI2& operator=(const COemUI2&) = delete;

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;

    STDMETHOD(GetInfo)(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) override;
    STDMETHOD(DevMode)(DWORD dwMode, POEMDMPARAM pOemDMParam) override;

    STDMETHOD(PublishDriverInterface)(IUnknown* pIUnknown) override;
    STDMETHOD(CommonUIProp)(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) override;
    STDMETHOD(DocumentPropertySheets)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) override;
    STDMETHOD(DevicePropertySheets)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) override;
    STDMETHOD(DevQueryPrintEx)(POEMUIOBJ poemuiobj, PDEVQUERYPRINT_INFO pDQPInfo, PDEVMODE pPublicDM,
                               PVOID pOEMDM) override;
    STDMETHOD(DeviceCapabilities)(POEMUIOBJ poemuiobj, HANDLE hPrinter, PWSTR pDeviceName, WORD wCapability,
                                  PVOID pOutput, PDEVMODE pPublicDM, PVOID pOEMDM, DWORD dwOld,
                                  DWORD* dwResult) override;
    STDMETHOD(UpgradePrinter)(DWORD dwLevel, PBYTE pDriverUpgradeInfo) override;
    STDMETHOD(PrinterEvent)(PWSTR pPrinterName, INT iDriverEvent, DWORD dwFlags, LPARAM lParam) override;
    STDMETHOD(DriverEvent)(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo, LPARAM lParam) override;
    STDMETHOD(QueryColorProfile)(HANDLE hPrinter, POEMUIOBJ poemuiobj, PDEVMODE pPublicDM, PVOID pOEMDM,
                                 ULONG ulQueryMode, VOID* pvProfileData, ULONG* pcbProfileData,
                                 FLONG* pflProfileData) override;
    STDMETHOD(FontInstallerDlgProc)(HWND hWnd, UINT usMsg, WPARAM wParam, LPARAM lParam) override;
    STDMETHOD(UpdateExternalFonts)(HANDLE hPrinter, HANDLE hHeap, PWSTR pwstrCartridges) override;

    STDMETHOD(QueryJobAttributes)(HANDLE hPrinter, PDEVMODE pDevmode, DWORD dwLevel, LPBYTE lpAttributeInfo) override;
    STDMETHOD(HideStandardUI)(DWORD dwMode) override;
    STDMETHOD(DocumentEvent)(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut,
                             INT* piResult) override;

    virtual ~COemUI2();

private:
    HRESULT PropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam, SheetKind kind);

    // Starts at 1 in the constructor; the destructor asserts it has reached 0.
    LONG m_cRef;
    // Allocated without throwing, so it may be null; CommonUIProp and PropertySheets then return
    // E_FAIL.
    QVDrvUI* m_pOwner;
    // Handed to the owner's PropertySheets; holds the first core helper published and the settings
    // that DevMode works on.
    SheetContext m_context;
    QVPrinterConfig* m_pConfig;
    // Taken by DevMode around each call, so that calls on different threads do not fill the
    // settings buffer at the same time.
    QVLock m_mergeLock;
};
