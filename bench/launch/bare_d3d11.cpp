// The Direct3D 11 launch benchmark's anchor: the least a Windows Direct3D 11 program does before
// its first frame is on screen. It registers a class, opens a 640 x 480 window, creates a
// hardware device and a two-buffer swap chain for the window, clears the back buffer, presents
// one frame (sync interval 1, as the engine starts with vsync on), waits until the device has
// carried it out and sets the benchmark's event. It notes its steps as the engine does (bare_trace.h).
#include <windows.h>
#include <d3d11.h>
#include <dxgi.h>

#include <cstdlib>

#include "bare_trace.h"

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcA(window, message, w, l);
}

template <typename T>
void Release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    BareTrace trace;
    trace.Step("entry point");
    WNDCLASSEXA window_class = {};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = WindowProc;
    window_class.hInstance = instance;
    window_class.lpszClassName = "BareD3D11Window";
    if (!RegisterClassExA(&window_class)) return 2;
    RECT rect = {0, 0, 640, 480};
    AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND window = CreateWindowExA(0, "BareD3D11Window", "Bare D3D11", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, instance, nullptr);
    if (!window) return 3;
    trace.Step("window");

    DXGI_SWAP_CHAIN_DESC description = {};
    description.BufferDesc.Width = 640;
    description.BufferDesc.Height = 480;
    description.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    description.SampleDesc.Count = 1;
    description.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    description.BufferCount = 2;
    description.OutputWindow = window;
    description.Windowed = TRUE;
    description.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    IDXGISwapChain* swap_chain = nullptr;
    if (FAILED(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                             D3D11_SDK_VERSION, &description, &swap_chain, &device, nullptr,
                                             &context)))
        return 4;
    trace.Step("device and swap chain");
    ID3D11Texture2D* back_buffer = nullptr;
    ID3D11RenderTargetView* view = nullptr;
    if (FAILED(swap_chain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&back_buffer))) ||
        FAILED(device->CreateRenderTargetView(back_buffer, nullptr, &view)))
        return 5;
    Release(back_buffer);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);

    const float magenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    context->OMSetRenderTargets(1, &view, nullptr);
    context->ClearRenderTargetView(view, magenta);
    if (FAILED(swap_chain->Present(1, 0))) return 6;
    // Present may only queue the frame (it does under Wine): like glFinish in the WGL anchor, an
    // event query waits until the device has carried out everything up to the present.
    D3D11_QUERY_DESC query_description = {};
    query_description.Query = D3D11_QUERY_EVENT;
    ID3D11Query* query = nullptr;
    if (FAILED(device->CreateQuery(&query_description, &query))) return 7;
    context->End(query);
    while (context->GetData(query, nullptr, 0, 0) == S_FALSE) Sleep(0);
    Release(query);
    trace.Step("first frame presented");
    if (const char* name = std::getenv("BRAXO_BENCH_FIRST_FRAME_EVENT")) {
        if (HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, name)) {
            SetEvent(event);
            CloseHandle(event);
        }
    }

    context->ClearState();
    Release(view);
    Release(swap_chain);
    Release(context);
    Release(device);
    DestroyWindow(window);
    trace.Write();
    return 0;
}
