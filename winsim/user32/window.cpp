// Windows: handles, creation and destruction, window procedures and subclassing, messages, text, state,
// focus, properties and geometry. Headless: nothing is drawn and no input arrives but what a test sends.
// Simplified: one user-interface thread; messages are sent, never posted; a window has no non-client
// area (its client area is the whole window).
#include <cstring>
#include <cwctype>
#include <map>
#include <mutex>

#include "window.h"

namespace winsim {
namespace user32 {
namespace {

// Registry of every live window, keyed by handle, plus the handle counter and the window that
// holds the focus. The one mutex guards all three, but it is never held while a message is sent,
// so a window procedure may call back into these functions.
struct Table {
    std::mutex mutex;
    std::map<HWND, std::shared_ptr<Window>> windows;
    // Each new window takes the current value as its handle and the counter then grows by 4, so
    // handles are handed out in increasing order and a destroyed window's handle is not given to
    // the next window.
    uintptr_t next = 0x10020;
    HWND focus = nullptr;
};

Table& Windows() {
    // The table is created with new and never deleted, so it has no destructor to run at exit and
    // stays usable by any call made while the process shuts down.
    static auto* table = new Table;
    return *table;
}

// Parent chains are followed only through windows with WS_CHILD. A top-level window's owner is
// never treated as a parent.
bool IsChild(const Window& w) { return (w.style & WS_CHILD) != 0; }

// Screen position of a window's client origin.
POINT ClientOrigin(HWND hwnd) {
    // Adds each window's offset within its parent until a top-level window, whose rect is already
    // in screen coordinates. For example, a child at (10,5) inside a top-level window at (100,200)
    // gives (110,205). A window has no non-client area, so this is also where the window itself
    // starts.
    POINT origin{0, 0};
    for (auto w = Peek(hwnd); w; w = IsChild(*w) ? Peek(w->parent) : nullptr) {
        origin.x += w->rect.left;
        origin.y += w->rect.top;
    }
    return origin;
}

bool SameProp(const std::wstring& a, LPCWSTR b) {
    // An atom key becomes "#" plus its decimal value, the same form SetPropW stores. Atom 42 and
    // the string "#42" therefore name the same property, and letters compare without case, so
    // "Foo" matches "FOO".
    std::wstring key = IS_INTRESOURCE(b) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(b)) : std::wstring(b);
    if (a.size() != key.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(key[i]))) return false;
    }
    return true;
}

// Whether maybeInside is hwnd or one of its descendants.
bool Within(HWND maybeInside, HWND hwnd) {
    // Walks up from maybeInside through its WS_CHILD ancestors, so a window owned by hwnd does not
    // count as inside it.
    for (auto w = Peek(maybeInside); w; w = IsChild(*w) ? Peek(w->parent) : nullptr) {
        if (w->handle == hwnd) return true;
    }
    return false;
}

// The parent is looked up before the table lock is taken because Peek locks the same non-recursive
// mutex; calling it under the lock would deadlock. The focus is cleared silently here, without
// WM_KILLFOCUS.
void Forget(const std::shared_ptr<Window>& w) {
    if (auto parent = Peek(w->parent)) {
        auto& siblings = parent->children;
        for (auto it = siblings.begin(); it != siblings.end(); ++it) {
            if (*it == w->handle) {
                siblings.erase(it);
                break;
            }
        }
    }
    Table& t = Windows();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.windows.erase(w->handle);
    if (t.focus == w->handle) t.focus = nullptr;
}

// WM_DESTROY goes to a window before its children, WM_NCDESTROY after theirs.
void DestroyTree(const std::shared_ptr<Window>& w) {
    SendMessageW(w->handle, WM_DESTROY, 0, 0);
    // The child list is copied because each child's Forget erases that child from w->children
    // while the loop is still running.
    std::vector<HWND> children = w->children;
    for (HWND child : children) {
        if (auto c = Peek(child)) {
            c->destroying = true;
            DestroyTree(c);
        }
    }
    // WM_NCDESTROY is sent before Forget, so the procedure can still reach the window through
    // Peek, which ControlStateLifetime needs in order to free a control's state.
    SendMessageW(w->handle, WM_NCDESTROY, 0, 0);
    Forget(w);
}

// The whole subtree is marked before any message goes out. A DestroyWindow call made from a
// WM_DESTROY handler on this window or any descendant then returns FALSE instead of starting a
// second teardown.
void MarkDestroying(const std::shared_ptr<Window>& w) {
    w->destroying = true;
    for (HWND child : w->children) {
        if (auto c = Peek(child)) MarkDestroying(c);
    }
}

}  // namespace

// The shared_ptr returned here keeps the Window object alive after it leaves the table, so callers
// holding it can still read its fields.
std::shared_ptr<Window> Peek(HWND hwnd) {
    Table& t = Windows();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.windows.find(hwnd);
    return it == t.windows.end() ? nullptr : it->second;
}

std::shared_ptr<Window> Find(HWND hwnd) {
    auto w = Peek(hwnd);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

bool ReadExtra(const Window& w, int index, LONG_PTR* value) {
    std::lock_guard<std::recursive_mutex> lock(w.mutex);
    // The whole LONG_PTR must fit inside the extra bytes. With 16 extra bytes and an 8-byte
    // LONG_PTR, indexes 0 to 8 work and 9 fails. memcpy accepts unaligned indexes. The negative
    // check comes first so the size_t cast cannot wrap.
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w.extra.size()) return false;
    std::memcpy(value, w.extra.data() + index, sizeof(LONG_PTR));
    return true;
}

bool WriteExtra(Window& w, int index, LONG_PTR value) {
    std::lock_guard<std::recursive_mutex> lock(w.mutex);
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > w.extra.size()) return false;
    std::memcpy(w.extra.data() + index, &value, sizeof(LONG_PTR));
    return true;
}

// Only child windows notify. The id is cut to its low 16 bits for the low word of wParam, the code
// goes in the high word, and lParam carries the control's handle.
void NotifyParent(HWND control, WORD code) {
    auto w = Peek(control);
    if (!w || !IsChild(*w)) return;
    SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(control));
}

}  // namespace user32
}  // namespace winsim

using winsim::user32::Find;
using winsim::user32::Peek;
using winsim::user32::Window;

// Simplified: CW_USEDEFAULT places and sizes at 0; no WM_GETMINMAXINFO, WM_NCCALCSIZE, WM_SIZE, WM_MOVE
// or WM_PARENTNOTIFY; the menu of a top-level window is not kept.
extern "C" HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle,
                                       int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                       HINSTANCE hInstance, LPVOID lpParam) {
    auto cls = winsim::user32::FindClass(lpClassName);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if ((dwStyle & WS_CHILD) && !hWndParent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    std::shared_ptr<Window> parent;
    // A parent or owner handle that names no live window fails creation, with the last error set
    // by Find.
    if (hWndParent && !(parent = Find(hWndParent))) return nullptr;

    auto w = std::make_shared<Window>();
    w->cls = cls;
    w->proc = cls->proc;
    w->style = dwStyle;
    w->exStyle = dwExStyle;
    w->instance = hInstance;
    // The extra bytes start zeroed, so ControlState reads a null state until WM_NCCREATE writes
    // one.
    w->extra.assign(static_cast<size_t>(cls->windowExtra), 0);
    // CW_USEDEFAULT in X also resets Y, and in nWidth also resets nHeight, whatever those
    // arguments held.
    if (X == CW_USEDEFAULT) X = Y = 0;
    if (nWidth == CW_USEDEFAULT) nWidth = nHeight = 0;
    // Negative sizes become 0. For example, X=10 and nWidth=-5 give left=10 and right=10.
    w->rect = RECT{X, Y, X + (nWidth > 0 ? nWidth : 0), Y + (nHeight > 0 ? nHeight : 0)};
    if (dwStyle & WS_CHILD) {
        w->parent = hWndParent;
        w->id = reinterpret_cast<UINT_PTR>(hMenu);
    } else {
        w->owner = hWndParent;
    }
    {
        auto& t = winsim::user32::Windows();
        std::lock_guard<std::mutex> lock(t.mutex);
        // The window is registered before any message is sent, so its procedure can already use
        // Peek, Find and the other calls during WM_NCCREATE.
        w->handle = reinterpret_cast<HWND>(t.next);
        t.next += 4;
        t.windows[w->handle] = w;
    }
    if (parent && (dwStyle & WS_CHILD)) parent->children.push_back(w->handle);

    // The CREATESTRUCTW fields run in the structure's declared order: create parameter, instance,
    // menu, parent, cy, cx, y, x, style, name, class, extended style. They carry the
    // CW_USEDEFAULT-adjusted but unclamped values.
    CREATESTRUCTW cs{lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, Y, X,
                     static_cast<LONG>(dwStyle), lpWindowName, lpClassName, dwExStyle};
    // A FALSE answer tears down the half-made window, which then still receives WM_DESTROY and
    // WM_NCDESTROY. The Peek check skips the teardown when the procedure has already destroyed the
    // window itself.
    if (!SendMessageW(w->handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (Peek(w->handle)) DestroyWindow(w->handle);
        return nullptr;
    }
    if (SendMessageW(w->handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (Peek(w->handle)) DestroyWindow(w->handle);
        return nullptr;
    }
    // The procedure may have destroyed the window during WM_CREATE while still returning success,
    // so a handle is returned only if the window is still alive.
    return Peek(w->handle) ? w->handle : nullptr;
}

// Simplified: owned windows are not destroyed with their owner.
extern "C" BOOL WINAPI DestroyWindow(HWND hWnd) {
    auto w = Find(hWnd);
    if (!w) return FALSE;
    if (w->destroying) return FALSE;  // already on its way
    HWND focus = GetFocus();
    // The focus is taken away first, while the focused descendant is still alive, so it receives
    // WM_KILLFOCUS before any WM_DESTROY.
    if (focus && winsim::user32::Within(focus, hWnd)) SetFocus(nullptr);
    winsim::user32::MarkDestroying(w);
    winsim::user32::DestroyTree(w);
    return TRUE;
}

extern "C" BOOL WINAPI IsWindow(HWND hWnd) { return Peek(hWnd) ? TRUE : FALSE; }

extern "C" LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    auto w = Peek(hWnd);
    if (!w) return 0;
    switch (Msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The title is taken from the CREATESTRUCTW unless it is a resource ordinal. Returning
        // TRUE lets creation continue.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
        return TRUE;
    }
    case WM_SETTEXT:
        // A null lParam clears the text.
        w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
        return TRUE;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!buffer || wParam == 0) return 0;
        // At most wParam-1 characters are copied, followed by a terminator. For text "Hello",
        // wParam 4 gives "Hel" and returns 3, while wParam 6 gives all 5 characters.
        size_t n = w->text.size() < wParam ? w->text.size() : wParam - 1;
        w->text.copy(buffer, n);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE:
        // WM_CLOSE destroys the window unless a procedure handles it first.
        DestroyWindow(hWnd);
        return 0;
    default:
        return 0;
    }
}

extern "C" LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}

// The window stays alive until its procedure returns, even when the procedure destroys it.
extern "C" LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    // The procedure is read under the window lock and called after the lock is released. A
    // procedure that replaces itself through SetWindowLongPtrW therefore takes effect from the
    // next message, and no lock is held across the call.
    auto w = Find(hWnd);
    if (!w) return 0;
    WNDPROC proc;
    {
        std::lock_guard<std::recursive_mutex> lock(w->mutex);
        proc = w->proc;
    }
    return proc ? proc(hWnd, Msg, wParam, lParam) : 0;
}

extern "C" LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex) {
    auto w = Find(hWnd);
    if (!w) return 0;
    std::lock_guard<std::recursive_mutex> lock(w->mutex);
    // The named indexes are handled here; any other index is taken as a byte offset into the extra
    // bytes. The styles pass through LONG, so a style with its top bit set reads back negative, as
    // a 32-bit value would.
    switch (nIndex) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return static_cast<LONG_PTR>(w->id);
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA: return w->userData;
    default: {
        LONG_PTR value = 0;
        // A bad index answers 0 and sets ERROR_INVALID_INDEX, which a caller can tell from a
        // stored 0 only by checking the last error.
        if (!winsim::user32::ReadExtra(*w, nIndex, &value)) SetLastError(ERROR_INVALID_INDEX);
        return value;
    }
    }
}

// A success leaves the last error alone, so a caller tells a previous value of 0 from a failure by
// clearing it first. Simplified: GWLP_HWNDPARENT changes only the owner of a top-level window.
extern "C" LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    auto w = Find(hWnd);
    if (!w) return 0;
    std::lock_guard<std::recursive_mutex> lock(w->mutex);
    LONG_PTR old = 0;
    switch (nIndex) {
    case GWLP_WNDPROC:
        if (!dwNewLong) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
        return old;
    case GWLP_HWNDPARENT:
        old = reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
        // For a child window the parent link is left unchanged, but the old parent is still
        // returned.
        if (!w->parent) w->owner = reinterpret_cast<HWND>(dwNewLong);
        return old;
    case GWLP_ID:
        old = static_cast<LONG_PTR>(w->id);
        w->id = static_cast<UINT_PTR>(dwNewLong);
        return old;
    case GWL_STYLE:
        old = static_cast<LONG>(w->style);
        w->style = static_cast<DWORD>(dwNewLong);
        return old;
    case GWL_EXSTYLE:
        old = static_cast<LONG>(w->exStyle);
        w->exStyle = static_cast<DWORD>(dwNewLong);
        return old;
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = dwNewLong;
        return old;
    default:
        // Reading first checks the index and gets the previous value, so the write that follows
        // cannot fail.
        if (!winsim::user32::ReadExtra(*w, nIndex, &old)) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        winsim::user32::WriteExtra(*w, nIndex, dwNewLong);
        return old;
    }
}

extern "C" HWND WINAPI GetParent(HWND hWnd) {
    auto w = Find(hWnd);
    if (!w) return nullptr;
    // Which link is returned depends on the style at the time of the call, not on how the window
    // was created.
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

extern "C" HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
    auto w = Find(hWnd);
    if (!w) return nullptr;
    // The first child is taken in creation order.
    if (uCmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (uCmd == GW_OWNER) return w->owner;
    auto parent = Peek(w->parent);
    if (!parent || !(w->style & WS_CHILD)) return nullptr;  // Simplified: top-level windows have no siblings
    const auto& siblings = parent->children;
    size_t at = 0;
    while (at < siblings.size() && siblings[at] != hWnd) ++at;
    switch (uCmd) {
    // The window was added to its parent's list when it was created, so the list is not empty here
    // and front and back exist.
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    case GW_HWNDNEXT: return at + 1 < siblings.size() ? siblings[at + 1] : nullptr;
    case GW_HWNDPREV: return at > 0 ? siblings[at - 1] : nullptr;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

extern "C" HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    auto w = Find(hDlg);
    if (!w) return nullptr;
    for (HWND child : w->children) {
        auto c = Peek(child);
        // Only direct children are searched, in creation order, and the first one whose id (cut to
        // int) matches is returned.
        if (c && static_cast<int>(c->id) == nIDDlgItem) return child;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

extern "C" int WINAPI GetDlgCtrlID(HWND hWnd) {
    auto w = Find(hWnd);
    // A top-level window answers 0, since its id field is not a control id.
    return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

extern "C" int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
    // The caller's buffer is emptied even when the handle is invalid, so it never holds stale text
    // after a failed call.
    if (lpString && nMaxCount > 0) lpString[0] = 0;
    if (!Find(hWnd) || !lpString || nMaxCount <= 0) return 0;
    // The text is read through the window procedure, so a control can answer from its own state
    // instead of the stored text.
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                         reinterpret_cast<LPARAM>(lpString)));
}

extern "C" int WINAPI GetWindowTextLengthW(HWND hWnd) {
    if (!Find(hWnd)) return 0;
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

extern "C" BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
    if (!Find(hWnd)) return FALSE;
    return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) ? TRUE : FALSE;
}

// Answers whether the window was disabled before. Simplified: no WM_CANCELMODE.
extern "C" BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
    auto w = Find(hWnd);
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (bEnable) w->style &= ~static_cast<DWORD>(WS_DISABLED);
    else w->style |= WS_DISABLED;
    // WM_ENABLE is sent only when the state actually flips. It is sent after the style has
    // changed, so its handler already sees the new state.
    if (wasDisabled == (bEnable ? TRUE : FALSE)) SendMessageW(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return wasDisabled;
}

extern "C" BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    auto w = Find(hWnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Answers whether the window was visible before. Simplified: every show command shows (no minimised or
// maximised state), and hiding a window does not move the focus.
extern "C" BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    auto w = Find(hWnd);
    if (!w) return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    // Every command except SW_HIDE counts as showing.
    BOOL show = nCmdShow != SW_HIDE;
    if (wasVisible == show) return wasVisible;
    // WM_SHOWWINDOW is sent before the style changes, so its handler still sees the old
    // visibility. When nothing changes, no message is sent.
    SendMessageW(hWnd, WM_SHOWWINDOW, show, 0);
    if (show) w->style |= WS_VISIBLE;
    else w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    return wasVisible;
}

// Visible: the window and every ancestor have WS_VISIBLE.
extern "C" BOOL WINAPI IsWindowVisible(HWND hWnd) {
    for (auto w = Peek(hWnd); w; w = (w->style & WS_CHILD) ? Peek(w->parent) : nullptr) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
    }
    // A dead handle ends the loop at once, and this check then answers FALSE instead of TRUE.
    return Peek(hWnd) ? TRUE : FALSE;
}

// WM_KILLFOCUS goes to the window that loses the focus (wParam: the one that gets it), then WM_SETFOCUS
// to the new one (wParam: the old one). Simplified: no window activation.
extern "C" HWND WINAPI SetFocus(HWND hWnd) {
    // A null handle clears the focus. The new focus is recorded before any message, so GetFocus
    // called inside WM_KILLFOCUS already returns the new window. Asking for the window that
    // already has the focus sends nothing.
    if (hWnd && !Find(hWnd)) return nullptr;
    auto& t = winsim::user32::Windows();
    HWND old;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        old = t.focus;
        if (old == hWnd) return old;
        t.focus = hWnd;
    }
    // The Peek checks skip windows that are no longer alive, for example one destroyed by the
    // WM_KILLFOCUS handler before WM_SETFOCUS goes out.
    if (old && Peek(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    if (hWnd && Peek(hWnd)) SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

extern "C" HWND WINAPI GetFocus(void) {
    auto& t = winsim::user32::Windows();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.focus;
}

// Simplified: no z-order and no WM_WINDOWPOSCHANGING/CHANGED, WM_MOVE or WM_SIZE.
extern "C" BOOL WINAPI SetWindowPos(HWND hWnd, HWND, int X, int Y, int cx, int cy, UINT uFlags) {
    auto w = Find(hWnd);
    if (!w) return FALSE;
    // The current size is kept whenever SWP_NOSIZE is set. For example, rect {10,10,60,40} moved
    // to (0,0) with SWP_NOSIZE becomes {0,0,50,30}. Negative cx or cy becomes 0.
    LONG width = w->rect.right - w->rect.left;
    LONG height = w->rect.bottom - w->rect.top;
    if (!(uFlags & SWP_NOSIZE)) {
        width = cx > 0 ? cx : 0;
        height = cy > 0 ? cy : 0;
    }
    if (!(uFlags & SWP_NOMOVE)) {
        w->rect.left = X;
        w->rect.top = Y;
    }
    w->rect.right = w->rect.left + width;
    w->rect.bottom = w->rect.top + height;
    // Visibility set through these flags changes only the style; no WM_SHOWWINDOW is sent.
    if (uFlags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (uFlags & SWP_HIDEWINDOW) w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    return TRUE;
}

extern "C" BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    auto w = Find(hWnd);
    if (!w || !lpRect) return FALSE;
    // The window's own rect is relative to its parent, so it is moved into screen coordinates
    // through ClientOrigin.
    POINT origin = winsim::user32::ClientOrigin(hWnd);
    *lpRect = RECT{origin.x, origin.y, origin.x + (w->rect.right - w->rect.left),
                   origin.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

extern "C" BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    auto w = Find(hWnd);
    if (!w || !lpRect) return FALSE;
    *lpRect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

// Points in the client coordinates of one window (null: the screen) to those of another; the answer
// carries the horizontal shift in its low word and the vertical one in its high word.
extern "C" int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
    // The shift is the difference between the two client origins. Mapping from a child whose
    // origin is (110,205) to the screen gives dx=110 and dy=205, so (1,1) becomes (111,206). Each
    // shift is cut to 16 bits in the answer.
    if ((hWndFrom && !Find(hWndFrom)) || (hWndTo && !Find(hWndTo))) return 0;
    POINT from = hWndFrom ? winsim::user32::ClientOrigin(hWndFrom) : POINT{0, 0};
    POINT to = hWndTo ? winsim::user32::ClientOrigin(hWndTo) : POINT{0, 0};
    LONG dx = from.x - to.x;
    LONG dy = from.y - to.y;
    // A null point array still returns the packed shift.
    for (UINT i = 0; lpPoints && i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

extern "C" BOOL WINAPI SetPropW(HWND hWnd, LPCWSTR lpString, HANDLE hData) {
    auto w = Find(hWnd);
    if (!w) return FALSE;
    if (!lpString) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> lock(w->mutex);
    // An existing key that matches without case gets the new data and keeps its first spelling.
    // Otherwise the key is stored as given, or as "#" plus the atom's value.
    for (auto& p : w->props) {
        if (winsim::user32::SameProp(p.first, lpString)) {
            p.second = hData;
            return TRUE;
        }
    }
    std::wstring key = IS_INTRESOURCE(lpString) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(lpString))
                                                : std::wstring(lpString);
    w->props.emplace_back(key, hData);
    return TRUE;
}

extern "C" HANDLE WINAPI GetPropW(HWND hWnd, LPCWSTR lpString) {
    auto w = Peek(hWnd);
    // Unlike SetPropW, the last error is left untouched for a dead handle.
    if (!w || !lpString) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(w->mutex);
    for (const auto& p : w->props) {
        if (winsim::user32::SameProp(p.first, lpString)) return p.second;
    }
    return nullptr;
}

extern "C" HANDLE WINAPI RemovePropW(HWND hWnd, LPCWSTR lpString) {
    auto w = Peek(hWnd);
    if (!w || !lpString) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(w->mutex);
    for (auto it = w->props.begin(); it != w->props.end(); ++it) {
        if (winsim::user32::SameProp(it->first, lpString)) {
            HANDLE data = it->second;
            // A null answer is the same whether the property was absent or held null data.
            w->props.erase(it);
            return data;
        }
    }
    return nullptr;
}
