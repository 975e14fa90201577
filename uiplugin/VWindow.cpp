#include "VWindow.h"

namespace {
// The window property that leads from a window to its object, in place of ATL's code thunk.
constexpr wchar_t kObjectProperty[] = L"Velumor.VWindow";
// The procedure the object replaced, kept while WindowProc may still be called without the object: for a
// message already on its way when the object let go, or one that a procedure put in front of WindowProc
// since passes on. It goes there, not to DefWindowProcW.
constexpr wchar_t kSuperProperty[] = L"Velumor.VWindow.Super";

LONG gCalls = 0;

class CountedCall {
public:
    CountedCall() { InterlockedIncrement(&gCalls); }
    ~CountedCall() { InterlockedDecrement(&gCalls); }
    CountedCall(const CountedCall&) = delete;
    CountedCall& operator=(const CountedCall&) = delete;
};

// Under VWindow::Lock(): where a message goes that no object takes.
WNDPROC Onward(HWND hWnd) {
    if (HANDLE super = ::GetPropW(hWnd, kSuperProperty)) return reinterpret_cast<WNDPROC>(super);
    auto current = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC));
    return current && current != VWindow::GetWindowProc() ? current : ::DefWindowProcW;
}
}  // namespace

// The object can go before its window only by mistake; the window then gets its own procedure back rather
// than one that leads to a deleted object.
VWindow::~VWindow() { Release(); }

LONG VWindow::CallsUnderWay() { return InterlockedCompareExchange(&gCalls, 0, 0); }

QVLock& VWindow::Lock() {
    static QVLock lock;
    return lock;
}

BOOL VWindow::SubclassWindow(HWND hWnd) {
    AutoLock guard(&Lock());
    if (m_hWnd || !hWnd) return FALSE;
    if (!::SetPropW(hWnd, kObjectProperty, this)) return FALSE;
    auto previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(GetWindowProc())));
    if (!previous) {
        ::RemovePropW(hWnd, kObjectProperty);
        return FALSE;
    }
    ::SetPropW(hWnd, kSuperProperty, reinterpret_cast<HANDLE>(previous));
    m_pfnSuperWindowProc = previous;
    m_hWnd = hWnd;
    return TRUE;
}

LRESULT VWindow::CallSuper(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::CallWindowProcW(m_pfnSuperWindowProc, m_hWnd, uMsg, wParam, lParam);
}

void VWindow::Release() {
    AutoLock guard(&Lock());
    if (!m_hWnd) return;
    if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC)) == GetWindowProc()) {
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuperWindowProc));
        ::RemovePropW(m_hWnd, kSuperProperty);
    }
    ::RemovePropW(m_hWnd, kObjectProperty);
    m_hWnd = nullptr;
}

// The object is held for the whole message, which may go on after another thread ended it; one that takes no
// more messages leaves them to the procedure it replaced.
LRESULT CALLBACK VWindow::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    CountedCall counted;
    VWindow* self = nullptr;
    WNDPROC super;
    {
        AutoLock guard(&Lock());
        auto* found = static_cast<VWindow*>(::GetPropW(hWnd, kObjectProperty));
        super = found ? found->m_pfnSuperWindowProc : Onward(hWnd);
        if (found && found->Hold()) self = found;
        else if (found && uMsg == WM_NCDESTROY) found->Release();  // it lets go of a window on its way out
    }
    LRESULT result = 0;
    if (!self || !self->ProcessWindowMessage(hWnd, uMsg, wParam, lParam, result, 0)) {
        result = ::CallWindowProcW(super, hWnd, uMsg, wParam, lParam);
    }
    if (uMsg == WM_NCDESTROY) {
        if (self) {
            self->Release();
            self->OnFinalMessage(hWnd);
        }
        AutoLock guard(&Lock());
        ::RemovePropW(hWnd, kSuperProperty);
    }
    if (self) self->Unhold();
    return result;
}

BOOL VWindow::CenterWindow(HWND hWndCenter) {
    if (!m_hWnd || !hWndCenter) return FALSE;
    RECT area;
    RECT page;
    if (!::GetClientRect(hWndCenter, &area) || !::GetWindowRect(m_hWnd, &page)) return FALSE;
    ::MapWindowPoints(HWND_DESKTOP, hWndCenter, reinterpret_cast<POINT*>(&page), 2);
    int width = page.right - page.left;
    int height = page.bottom - page.top;
    int left = (area.left + area.right) / 2 - width / 2;
    int top = (area.top + area.bottom) / 2 - height / 2;
    if (left + width > area.right) left = area.right - width;
    if (left < area.left) left = area.left;
    if (top + height > area.bottom) top = area.bottom - height;
    if (top < area.top) top = area.top;
    return ::SetWindowPos(m_hWnd, nullptr, left, top, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
