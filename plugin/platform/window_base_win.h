#pragma once

// One hidden window of the plug-in, with its class registered on first use. Each kind of
// window (Tag) has its own class, named by Tag::className, and its own window procedure,
// which hands the window's messages to the object stored in the window's user data.
//
// Created, used and destroyed on the thread that owns the window (the host's main thread).

#include <windows.h>

#include <stdexcept>

namespace plugin::win {

template <typename Tag>
class WindowBase {
public:
    WindowBase(const wchar_t* title, DWORD width, DWORD height, HWND parent) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &WindowBase::procedure;
        windowClass.lpszClassName = Tag::className;
        // A class registered by an earlier window is simply used again.
        RegisterClassW(&windowClass);
        RECT frame{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        AdjustWindowRectEx(&frame, WS_CAPTION, FALSE, WS_EX_DLGMODALFRAME);
        hwnd = CreateWindowExW(WS_EX_DLGMODALFRAME, Tag::className, title, WS_CAPTION, frame.left,
                               frame.top, frame.right - frame.left, frame.bottom - frame.top,
                               parent, nullptr, nullptr, nullptr);
        if (hwnd == nullptr) {
            throw std::runtime_error("Can not create window.");
        }
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }

    virtual ~WindowBase() {
        // Late messages go to the default procedure, never to a half-destroyed object.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        DestroyWindow(hwnd);
    }

    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

    HWND hwnd = nullptr;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<WindowBase*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr) {
            return self->handleMessage(message, wParam, lParam);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

}  // namespace plugin::win
