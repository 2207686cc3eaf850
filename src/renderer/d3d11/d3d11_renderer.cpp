// RendImpDirect3D11: the object and its exports, the device and its capability flags, the
// DXGI objects, the swap chain and back-buffer views, display modes, the windowed/fullscreen
// switch, activation, the frame operations and the error reports.
#include "renderer/d3d11/d3d11_renderer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/report.h"
#include "core/engine_state.h"
#include "graphics/core/graphics_state.h"
#include "platform/startup_trace.h"
#include "renderer/d3d11/d3d11_error_codes.h"
#include "renderer/d3d11/d3d11_window_link.h"

// The portable rules write these values as numbers.
namespace {
// Taking both sides as uint32_t lets a constant of one enum be compared with one of another.
constexpr bool Same(uint32_t a, uint32_t b) { return a == b; }
}  // namespace
// The build stops here if a number used by the portable rules differs from the SDK's constant;
// CreateDevice stores the SDK's level as a plain number and relies on this.
static_assert(Same(BXD3D_LEVEL_9_1, D3D_FEATURE_LEVEL_9_1) && Same(BXD3D_LEVEL_9_2, D3D_FEATURE_LEVEL_9_2) &&
                  Same(BXD3D_LEVEL_9_3, D3D_FEATURE_LEVEL_9_3) && Same(BXD3D_LEVEL_10_0, D3D_FEATURE_LEVEL_10_0) &&
                  Same(BXD3D_LEVEL_10_1, D3D_FEATURE_LEVEL_10_1) && Same(BXD3D_LEVEL_11_0, D3D_FEATURE_LEVEL_11_0) &&
                  Same(BXD3D_LEVEL_11_1, D3D_FEATURE_LEVEL_11_1),
              "feature levels");
static_assert(Same(BXD3D_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM) &&
                  Same(BXD3D_FORMAT_B8G8R8X8_UNORM, DXGI_FORMAT_B8G8R8X8_UNORM) &&
                  Same(BXD3D_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM) &&
                  Same(BXD3D_FORMAT_R8G8B8A8_UINT, DXGI_FORMAT_R8G8B8A8_UINT) &&
                  Same(BXD3D_FORMAT_D16_UNORM, DXGI_FORMAT_D16_UNORM) &&
                  Same(BXD3D_FORMAT_D24_UNORM_S8_UINT, DXGI_FORMAT_D24_UNORM_S8_UINT) &&
                  Same(BXD3D_FORMAT_D32_FLOAT, DXGI_FORMAT_D32_FLOAT) &&
                  Same(BXD3D_FORMAT_R16_FLOAT, DXGI_FORMAT_R16_FLOAT) &&
                  Same(BXD3D_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT) &&
                  Same(BXD3D_FORMAT_R32_FLOAT, DXGI_FORMAT_R32_FLOAT) &&
                  Same(BXD3D_FORMAT_R32G32_FLOAT, DXGI_FORMAT_R32G32_FLOAT) &&
                  Same(BXD3D_FORMAT_R32G32B32_FLOAT, DXGI_FORMAT_R32G32B32_FLOAT) &&
                  Same(BXD3D_FORMAT_R32G32B32A32_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT) &&
                  Same(BXD3D_FORMAT_R16_UINT, DXGI_FORMAT_R16_UINT),
              "formats");

// CreateDevice calls through this pointer, so a replacement must keep the signature and fill the
// device, level and context as D3D11CreateDevice does.
HRESULT(WINAPI* RendImpDirect3D11::create_device)(IDXGIAdapter*, D3D_DRIVER_TYPE, HMODULE, UINT,
                                                  const D3D_FEATURE_LEVEL*, UINT, UINT, ID3D11Device**,
                                                  D3D_FEATURE_LEVEL*, ID3D11DeviceContext**) = D3D11CreateDevice;
// When false, CreateSwapChain does not ask for IDXGIFactory2 and takes the older IDXGIFactory1
// path with the DISCARD swap effect.
bool RendImpDirect3D11::use_factory2 = true;
// When set, it runs before each buffer resize and fullscreen change, and a failure code from it is
// returned in place of the DXGI call.
HRESULT (*RendImpDirect3D11::before_swap_chain_change)(RendImpDirect3D11*) = nullptr;

namespace {

// Owned through the two exports below; the destructor clears it as well, so a delete from
// elsewhere leaves no dangling pointer.
RendImpDirect3D11* singleton = nullptr;

constexpr DXGI_FORMAT kBackBufferFormat = DXGI_FORMAT_B8G8R8A8_UNORM;
// Passed at creation and again at every ResizeBuffers, so that a resize does not take away the
// permission to change the display mode.
constexpr UINT kSwapChainFlags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;

// Takes the pointer by reference and nulls it, so a second call does nothing. Shutdown relies on
// this when it runs after an Initialize that stopped halfway.
template <typename T>
void Release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// The system's description of an error code, without its final line break; empty when none.
std::string DescribeError(uint32_t error) {
    // Longer descriptions are cut to 1023 characters.
    char text[1024];
    return BXI_DescribeWindowsError(error, text, sizeof(text)) ? std::string(text) : std::string();
}

}  // namespace

RendererImplementation* BRAXO_RendImp_GetInterface() {
    if (!singleton) singleton = new RendImpDirect3D11();
    return singleton;
}

void BRAXO_RendImp_Unload() {
    delete singleton;
    singleton = nullptr;
}

RendImpDirect3D11::RendImpDirect3D11() = default;

// The base frees the display-mode list and text; device objects belong to Shutdown. The
// engine deletes the renderer at its shutdown: the export must not hand the deleted object out
// again to a later start in the same process.
RendImpDirect3D11::~RendImpDirect3D11() {
    // The comparison keeps the destruction of some other instance from clearing the exported one.
    if (singleton == this) singleton = nullptr;
}

int RendImpDirect3D11::GetThreadingCapabilities() { return BXD3D_GetThreadingCapabilities(device_flags); }

// Answers from the feature level that CreateDevice stored, so it describes the real device only
// after that has succeeded.
int RendImpDirect3D11::GetMaximumTextureSize() { return BXD3D_GetMaximumTextureSize(feature_level); }

int RendImpDirect3D11::GetShaderProfile() { return BXD3D_GetShaderProfile(feature_level); }

// Chooses between the two report shapes: the long one when there is a detail or the device has
// been removed, the short one otherwise. It works without a device too, as when CreateDevice
// itself fails.
void RendImpDirect3D11::ReportError(uint32_t code, HRESULT result, const char* detail) {
    std::string text = detail ? detail : "";
    if (device) {
        // This answers S_OK while the device still works. After a removal many calls fail for that
        // one cause, so the reason is added to whichever error is being reported.
        const HRESULT reason = device->GetDeviceRemovedReason();
        if (FAILED(reason)) {
            std::string description = DescribeError(uint32_t(reason));
            char tail[64];
            std::snprintf(tail, sizeof(tail), "' (0x%08X).", unsigned(reason));
            text += "\n\nDevice was removed due to '" + (description.empty() ? "unknown reason" : description) + tail;
        }
    }
    // The text is passed through "%s" because the system's description may contain percent signs.
    if (!text.empty())
        BXI_ReportErrorCode(code, uint32_t(result), "%s", text.c_str());
    else
        BXI_ReportErrorCodeShort(code, int32_t(result));
}

// Runs the creation steps in order of dependence and sets ready only when all have succeeded,
// which is what lets Present work. On failure Shutdown releases whatever was made and the caller
// gets false.
bool RendImpDirect3D11::Initialize(BX_Interface* root, BraxoState* state, BX_VideoParameters* video_parameters) {
    api = root;
    engine = state;
    video = video_parameters;
    // 1 waits for the vertical blank, 0 does not; without an engine state the renderer waits.
    swap_interval = engine ? (engine->vsync_allowed ? 1 : 0) : 1;
    ready = false;
    const bool device_made = CreateDevice();
    BXI_TraceStartupStep("renderer: device");
    // The order matters: the swap chain is made from the device, and the views need the swap
    // chain's buffer and the device flags. The first failure skips the remaining steps.
    if (!device_made || !CreateDXGIObjects() || !CreateSwapChain() || !CreateBackBufferViews() ||
        !CreateStateObjects()) {
        Shutdown();
        return false;
    }
    for (Unit& unit : units) unit = Unit{{1, 1, 1}, {1, 1, 1}};
    ready = true;
    return true;
}

// Tries the hardware driver first and then WARP, the software rasterizer, each with the feature
// levels from highest to lowest. It then gathers what the device can do into an answers structure,
// from which BXD3D_ComputeDeviceFlags derives device_flags.
bool RendImpDirect3D11::CreateDevice() {
    static const D3D_FEATURE_LEVEL kLevels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                                D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,
                                                D3D_FEATURE_LEVEL_9_1};
    static const D3D_DRIVER_TYPE kDrivers[] = {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP};
    static const char* const kDriverNames[] = {"hardware", "WARP"};
    HRESULT result = E_FAIL;
    const char* driver_name = nullptr;
    D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_9_1;
    // The loop ends at the first driver that yields a device, so WARP is tried only when hardware
    // failed.
    for (int i = 0; i < 2 && !device; ++i) {
        result = create_device(nullptr, kDrivers[i], nullptr, 0, kLevels, 7, D3D11_SDK_VERSION, &device, &level,
                               &context);
        // A runtime that does not know 11_1 refuses the whole list.
        if (result == E_INVALIDARG)
            result = create_device(nullptr, kDrivers[i], nullptr, 0, kLevels + 1, 6, D3D11_SDK_VERSION, &device,
                                   &level, &context);
        if (SUCCEEDED(result) && device && context) {
            driver_name = kDriverNames[i];
        } else {
            // Both pointers go back to null, so a half-made pair neither ends the loop nor leaks
            // into the next attempt.
            Release(device);
            Release(context);
        }
    }
    if (!device) {
        // Carries the result of the last attempt, that is WARP's, not the hardware driver's.
        ReportError(BXD3D_ERROR_CREATE_DEVICE, result, nullptr);
        return false;
    }
    feature_level = uint32_t(level);
    BXI_Print(BX_LOG_SYSTEM, "D3D11 renderer created a %s device of feature level %s", driver_name,
              BXD3D_GetFeatureLevelName(feature_level));
    // The 11.1 interface is optional: without it device1 stays null and creation goes on.
    if (FAILED(device->QueryInterface(__uuidof(ID3D11Device1), reinterpret_cast<void**>(&device1)))) device1 = nullptr;

    BXD3DCapabilityAnswers answers = {};
    answers.feature_level = feature_level;
    UINT support = 0;
    answers.d32_depth_stencil = SUCCEEDED(device->CheckFormatSupport(DXGI_FORMAT_D32_FLOAT, &support)) &&
                                (support & D3D11_FORMAT_SUPPORT_DEPTH_STENCIL);
    support = 0;
    answers.bgra_vertex_buffer = SUCCEEDED(device->CheckFormatSupport(DXGI_FORMAT_B8G8R8A8_UNORM, &support)) &&
                                 (support & D3D11_FORMAT_SUPPORT_IA_VERTEX_BUFFER);
    // Zeroed first, so that a failed query reads as no concurrent creates.
    D3D11_FEATURE_DATA_THREADING threading = {};
    answers.threading_query_ok =
        SUCCEEDED(device->CheckFeatureSupport(D3D11_FEATURE_THREADING, &threading, sizeof(threading)));
    answers.concurrent_creates = threading.DriverConcurrentCreates != FALSE;
    // Asked only below level 10_0. From 10_0 on both answers stay false from the initialization,
    // so a false there does not mean that the device lacks such textures.
    if (feature_level < D3D_FEATURE_LEVEL_10_0) {
        D3D11_FEATURE_DATA_D3D9_OPTIONS options = {};
        answers.d3d9_options_query_ok =
            SUCCEEDED(device->CheckFeatureSupport(D3D11_FEATURE_D3D9_OPTIONS, &options, sizeof(options)));
        answers.full_non_power_of_two = options.FullNonPow2TextureSupport != FALSE;
    }
    device_flags = BXD3D_ComputeDeviceFlags(answers);
    return true;
}

// The factory that made the device's adapter; null without a device or when it cannot be asked.
IDXGIFactory1* RendImpDirect3D11::GetDeviceFactory() {
    if (!device) return nullptr;
    IDXGIDevice* dxgi_device = nullptr;
    if (FAILED(device->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&dxgi_device)))) return nullptr;
    IDXGIAdapter* adapter = nullptr;
    HRESULT result = dxgi_device->GetAdapter(&adapter);
    Release(dxgi_device);
    if (FAILED(result)) return nullptr;
    IDXGIFactory1* factory = nullptr;
    // GetParent adds a reference, so the caller owns the answered factory and must release it. The
    // device and adapter references taken on the way are dropped here.
    result = adapter->GetParent(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory));
    Release(adapter);
    return SUCCEEDED(result) ? factory : nullptr;
}

// Finds the first output of the first adapter and keeps it until Shutdown. Later calls return at
// once, so SwitchMode and EnumerateDisplayModes can call it whenever they need the output.
bool RendImpDirect3D11::CreateDXGIObjects() {
    if (output) return true;
    // Once the device exists, the factory that made it lists the same adapters and outputs: a
    // factory of its own would set the whole driver up a second time (under Wine a third of
    // a second). Before the device (display modes asked for during start-up) a new one is made.
    IDXGIFactory1* factory = GetDeviceFactory();
    HRESULT result = factory ? S_OK : CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory));
    if (FAILED(result)) {
        BXI_ReportErrorCodeShort(BXD3D_ERROR_CREATE_DXGI_FACTORY, int32_t(result));
        return false;
    }
    IDXGIAdapter* adapter = nullptr;
    result = factory->EnumAdapters(0, &adapter);
    // Released before the result is checked, so the failure path does not leak it; the adapter
    // holds its own reference.
    Release(factory);
    if (FAILED(result)) {
        BXI_ReportErrorCodeShort(BXD3D_ERROR_ENUMERATE_ADAPTERS, int32_t(result));
        return false;
    }
    // Fails with DXGI_ERROR_NOT_FOUND when the adapter has no display attached.
    result = adapter->EnumOutputs(0, &output);
    Release(adapter);
    if (FAILED(result)) {
        output = nullptr;
        BXI_ReportErrorCodeShort(BXD3D_ERROR_ENUMERATE_OUTPUTS, int32_t(result));
        return false;
    }
    return true;
}

// Walks from the device to the factory that made it, because a swap chain has to come from the
// factory behind its device. The swap chain is created windowed and switched to fullscreen
// afterwards if the video parameters ask for that.
bool RendImpDirect3D11::CreateSwapChain() {
    const HWND window = BXI_GetRendererWindow();
    IDXGIDevice* dxgi_device = nullptr;
    HRESULT result = device->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&dxgi_device));
    if (FAILED(result)) {
        ReportError(BXD3D_ERROR_QUERY_DXGI_DEVICE, result, nullptr);
        return false;
    }
    IDXGIAdapter* adapter = nullptr;
    result = dxgi_device->GetAdapter(&adapter);
    Release(dxgi_device);
    if (FAILED(result)) {
        ReportError(BXD3D_ERROR_GET_DXGI_ADAPTER, result, nullptr);
        return false;
    }
    IDXGIFactory1* factory = nullptr;
    result = adapter->GetParent(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory));
    Release(adapter);
    if (FAILED(result)) {
        ReportError(BXD3D_ERROR_QUERY_DXGI_FACTORY, result, nullptr);
        return false;
    }
    IDXGIFactory2* factory2 = nullptr;
    // Failure is no error here: a system without DXGI 1.2 has no IDXGIFactory2, and the
    // IDXGIFactory1 path below takes over.
    if (!use_factory2 ||
        FAILED(factory->QueryInterface(__uuidof(IDXGIFactory2), reinterpret_cast<void**>(&factory2))))
        factory2 = nullptr;

    flip_model = factory2 != nullptr;
    if (factory2) {
        // Width and height stay 0, which makes DXGI take the size of the window's client area.
        DXGI_SWAP_CHAIN_DESC1 description = {};
        description.Format = kBackBufferFormat;
        description.SampleDesc.Count = 1;
        description.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        // The flip model needs at least two buffers and does not allow multisampled ones, hence
        // also the sample count of 1.
        description.BufferCount = 2;
        description.Scaling = DXGI_SCALING_STRETCH;
        description.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
        description.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
        description.Flags = kSwapChainFlags;
        result = factory2->CreateSwapChainForHwnd(device, window, &description, nullptr, nullptr, &swap_chain1);
        if (SUCCEEDED(result)) {
            // Stops DXGI from handling Alt+Enter and watching the window itself, which would
            // change the mode without the views being released first. It must be called on the
            // factory that made the swap chain.
            factory2->MakeWindowAssociation(window, DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER);
            // Both pointers now refer to the same swap chain with a reference each, so both have
            // to be released.
            result = swap_chain1->QueryInterface(__uuidof(IDXGISwapChain), reinterpret_cast<void**>(&swap_chain));
        }
    } else {
        DXGI_SWAP_CHAIN_DESC description = {};
        description.BufferDesc.RefreshRate.Numerator = 60;
        description.BufferDesc.RefreshRate.Denominator = 1;
        description.BufferDesc.Format = kBackBufferFormat;
        description.SampleDesc.Count = 1;
        description.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        description.BufferCount = 2;
        description.OutputWindow = window;
        description.Windowed = TRUE;
        description.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
        description.Flags = kSwapChainFlags;
        result = factory->CreateSwapChain(device, &description, &swap_chain);
        if (SUCCEEDED(result)) factory->MakeWindowAssociation(window, DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER);
    }
    Release(factory2);
    Release(factory);
    // Dropping both pointers keeps later calls, which test swap_chain, from using a half-made one.
    if (FAILED(result) || !swap_chain) {
        Release(swap_chain);
        Release(swap_chain1);
        BXI_ReportErrorCode(BXD3D_ERROR_CREATE_SDR_SWAP_CHAIN, uint32_t(result), "dxgiFactory2 %s nullptr",
                            flip_model ? "!=" : "==");
        return false;
    }

    // No view of the buffers exists yet, since CreateBackBufferViews runs after this, so the
    // resize below is not blocked by references.
    if (video && !video->windowed) {
        bool fullscreen = SUCCEEDED(SetFullscreenState(true));
        if (fullscreen)
            fullscreen = SUCCEEDED(ResizeSwapChain(UINT(video->width), UINT(video->height)));
        if (!fullscreen) {
            // The swap chain stays usable windowed; the host starts again in a window.
            BX_VideoParameters windowed = *video;
            windowed.windowed = 1;
            BXD3D_RequestReinitialization(api, windowed);
        }
    }
    return true;
}

// Makes the color view, a depth buffer of the same size and its view, then binds them. Earlier
// views must have been released, because the members are overwritten. After a failure the objects
// already made stay in their members for ReleaseBackBufferViews or Shutdown.
bool RendImpDirect3D11::CreateBackBufferViews() {
    if (!swap_chain) return false;
    ID3D11Texture2D* color = nullptr;
    // In Direct3D 11 buffer 0 stands for the current back buffer after every Present, also in the
    // flip model, so one view serves all frames.
    HRESULT result = swap_chain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&color));
    if (FAILED(result)) {
        ReportError(BXD3D_ERROR_GET_COLOR_BUFFER, result, nullptr);
        return false;
    }
    result = device->CreateRenderTargetView(color, nullptr, &back_buffer_view);
    if (FAILED(result)) {
        Release(color);
        back_buffer_view = nullptr;
        ReportError(BXD3D_ERROR_CREATE_COLOR_VIEW, result, nullptr);
        return false;
    }
    // The size is read from the texture, not from the request: a resize to 0 x 0, for example,
    // takes the window's size.
    D3D11_TEXTURE2D_DESC color_description = {};
    color->GetDesc(&color_description);
    // The render target view holds its own reference to the texture.
    Release(color);
    back_buffer_width = int32_t(color_description.Width);
    back_buffer_height = int32_t(color_description.Height);

    D3D11_TEXTURE2D_DESC depth_description = {};
    depth_description.Width = color_description.Width;
    depth_description.Height = color_description.Height;
    depth_description.MipLevels = 1;
    depth_description.ArraySize = 1;
    // Size and sample count must equal those of the color buffer, or the two cannot be bound
    // together; only the format depends on the device.
    depth_description.Format =
        (device_flags & BXD3D_DEVICE_D32_DEPTH) ? DXGI_FORMAT_D32_FLOAT : DXGI_FORMAT_D24_UNORM_S8_UINT;
    depth_description.SampleDesc.Count = 1;
    depth_description.Usage = D3D11_USAGE_DEFAULT;
    depth_description.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    result = device->CreateTexture2D(&depth_description, nullptr, &depth_buffer);
    if (FAILED(result)) {
        depth_buffer = nullptr;
        ReportError(BXD3D_ERROR_CREATE_DEPTH_BUFFER, result, nullptr);
        return false;
    }
    D3D11_DEPTH_STENCIL_VIEW_DESC view_description = {};
    view_description.Format = depth_description.Format;
    view_description.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
    result = device->CreateDepthStencilView(depth_buffer, &view_description, &depth_buffer_view);
    if (FAILED(result)) {
        depth_buffer_view = nullptr;
        ReportError(BXD3D_ERROR_CREATE_DEPTH_VIEW, result, nullptr);
        return false;
    }
    SetViewport(0, 0, back_buffer_width, back_buffer_height, 0.0f, 1.0f);
    BXI_Print(BX_LOG_INFO, "D3D11 renderer created color render target view with dimensions %i x %i",
              int(back_buffer_width), int(back_buffer_height));
    const RenderTargetSet back_buffer = {};
    SetRenderTargets(&back_buffer);
    return true;
}

// Takes every render target off the context and submits the queued commands, which may still use
// the buffers.
void RendImpDirect3D11::UnbindBackBuffer() {
    if (!context) return;
    context->OMSetRenderTargets(0, nullptr, nullptr);
    // These pointers are borrowed, so they are nulled without Release. Left in place, ClearColor
    // and ClearDepth would use views that the caller is about to release.
    for (ID3D11RenderTargetView*& view : bound_color_views) view = nullptr;
    bound_depth_view = nullptr;
    context->Flush();
}

void RendImpDirect3D11::ReleaseBackBufferViews() {
    // The context's own references must go too, or the swap chain cannot resize.
    UnbindBackBuffer();
    Release(depth_buffer_view);
    Release(depth_buffer);
    Release(back_buffer_view);
}

// All views of the buffers must be gone, or ResizeBuffers fails. The count of 2 repeats the one
// given at creation, and a width or height of 0 takes the window's client size.
HRESULT RendImpDirect3D11::ResizeSwapChain(UINT width, UINT height) {
    const HRESULT injected = before_swap_chain_change ? before_swap_chain_change(this) : S_OK;
    if (FAILED(injected)) return injected;
    return swap_chain->ResizeBuffers(2, width, height, kBackBufferFormat, kSwapChainFlags);
}

HRESULT RendImpDirect3D11::SetFullscreenState(bool fullscreen) {
    const HRESULT injected = before_swap_chain_change ? before_swap_chain_change(this) : S_OK;
    if (FAILED(injected)) return injected;
    // The null target lets DXGI choose the output for fullscreen.
    return swap_chain->SetFullscreenState(fullscreen ? TRUE : FALSE, nullptr);
}

// Brackets SwitchMode with the release and the remaking of the views. True means that both the
// switch and the views succeeded; after a false the views may still exist, in the old or a partly
// changed mode.
bool RendImpDirect3D11::SetDisplayMode(int width, int height, bool windowed) {
    if (!swap_chain) return false;
    ReleaseBackBufferViews();
    const bool switched = SwitchMode(width, height, windowed);
    // The views are made again either way: the swap chain keeps its buffers when a step fails.
    const bool views = CreateBackBufferViews();
    return switched && views;
}

// Expects the views to be released already. A step that fails returns at once without undoing the
// earlier ones.
bool RendImpDirect3D11::SwitchMode(int width, int height, bool windowed) {
    BOOL fullscreen = FALSE;
    if (FAILED(swap_chain->GetFullscreenState(&fullscreen, nullptr))) return false;
    // True when the present state differs from the wanted one. Fullscreen now and windowed wanted
    // gives true == true, a switch; fullscreen now and fullscreen wanted gives true == false, a
    // mere change of size.
    const bool switching = (fullscreen != FALSE) == windowed;
    if (switching && FAILED(ResizeSwapChain(UINT(width), UINT(height))))
        return false;
    UINT buffer_width = UINT(width), buffer_height = UINT(height);
    if (windowed) {
        if (switching && FAILED(SetFullscreenState(false))) return false;
        // Placed after leaving fullscreen, because in fullscreen DXGI controls the window's size.
        BXI_PlaceRendererWindow(BXI_GetRendererWindow(), width, height, true);
    } else {
        if (!CreateDXGIObjects()) return false;
        DXGI_MODE_DESC wanted = {};
        wanted.Width = UINT(width);
        wanted.Height = UINT(height);
        wanted.Format = kBackBufferFormat;
        DXGI_MODE_DESC closest = {};
        // The refresh rate is left 0, meaning no preference. The answer can differ from the
        // request: if 1900 x 1000 is asked for and 1920 x 1080 is closest, the buffers below
        // become 1920 x 1080.
        if (FAILED(output->FindClosestMatchingMode(&wanted, &closest, device))) return false;
        // Done before entering fullscreen, so that the transition goes to the chosen mode rather
        // than to one picked by the window's old size.
        if (FAILED(swap_chain->ResizeTarget(&closest))) return false;
        if (switching && FAILED(SetFullscreenState(true))) return false;
        buffer_width = closest.Width;
        buffer_height = closest.Height;
    }
    // Also needed after a switch: a flip-model swap chain cannot present after a fullscreen
    // transition until its buffers have been resized.
    return SUCCEEDED(ResizeSwapChain(buffer_width, buffer_height));
}

// Leaves fullscreen when the window loses activation and returns when it gets it back.
// Deactivation matters only if the video parameters ask for fullscreen, activation only if this
// method left fullscreen before; other calls change nothing.
void RendImpDirect3D11::SetWindowActive(bool active) {
    if (!swap_chain) return;
    if (!active && !(video && !video->windowed)) return;
    if (active && !left_fullscreen_on_deactivation) return;
    ReleaseBackBufferViews();
    int width = 0, height = 0;
    BXI_GetBackBufferSize(&width, &height);
    const bool switched =
        SUCCEEDED(SetFullscreenState(active)) &&
        SUCCEEDED(ResizeSwapChain(UINT(width > 0 ? width : 0), UINT(height > 0 ? height : 0)));
    // Without views nothing could be drawn again; the buffers are still there after a failure.
    CreateBackBufferViews();
    // Changed only on success, so a failed return to fullscreen is tried again at the next
    // activation.
    if (switched) left_fullscreen_on_deactivation = !active;
}

// Adds the sizes of the cached output's modes to display_modes. Without an output, or when the
// list is empty, display_modes stays as it was.
void RendImpDirect3D11::EnumerateDisplayModes() {
    if (!CreateDXGIObjects()) return;
    UINT count = 0;
    // The first call only asks for the count; the second fills the array. If the list grows in
    // between, the second call fails and nothing is added.
    if (FAILED(output->GetDisplayModeList(kBackBufferFormat, DXGI_ENUM_MODES_INTERLACED, &count, nullptr)) || !count)
        return;
    DXGI_MODE_DESC* modes = new DXGI_MODE_DESC[count];
    if (SUCCEEDED(output->GetDisplayModeList(kBackBufferFormat, DXGI_ENUM_MODES_INTERLACED, &count, modes))) {
        for (UINT i = 0; i < count; ++i) {
            if (modes[i].Format != kBackBufferFormat) continue;
            // DXGI lists a size once for each refresh rate and scan order, so 1920 x 1080 at 60 Hz
            // and at 144 Hz become one entry. The search covers earlier calls too, so enumerating
            // again adds no duplicates.
            const DisplayMode mode = {int32_t(modes[i].Width), int32_t(modes[i].Height)};
            bool known = false;
            for (int j = 0; j < display_modes.Count() && !known; ++j)
                known = display_modes[j].width == mode.width && display_modes[j].height == mode.height;
            if (!known) display_modes.Push(mode);
        }
    }
    delete[] modes;
}

// Must run every frame in the flip model, because Present unbinds the back buffer from the
// context. The integer argument is not used.
void RendImpDirect3D11::BeginFrame(int) {
    if (!context) return;
    bound_color_views[0] = back_buffer_view;
    // Clears the other slots, so targets bound during the last frame do not carry over into this
    // one.
    bound_color_views[1] = bound_color_views[2] = bound_color_views[3] = nullptr;
    bound_depth_view = depth_buffer_view;
    context->OMSetRenderTargets(4, bound_color_views, bound_depth_view);
    context->OMSetDepthStencilState(depth_stencil_state, 0);
}

// Does nothing until Initialize has finished. A failure is only logged, and the method does not
// try to recover the device.
void RendImpDirect3D11::Present() {
    if (!device || !ready || !swap_chain) return;
    const HRESULT result = swap_chain->Present(swap_interval, 0);
    // An occluded window is reported by a success code, so it causes no warning.
    if (SUCCEEDED(result)) return;
    BXI_Print(BX_LOG_WARNING, "D3D11 renderer failed to present a frame.");
    if (result == DXGI_ERROR_DEVICE_REMOVED)
        BXI_Print(BX_LOG_WARNING, "D3D11 renderer: the device has been removed: 0x%x.",
                  unsigned(device->GetDeviceRemovedReason()));
    else if (result == DXGI_ERROR_DEVICE_RESET)
        BXI_Print(BX_LOG_WARNING, "D3D11 renderer: the device has been reset.");
}

// Clears all bound color targets, not just the back buffer. Viewport and scissor do not limit it.
void RendImpDirect3D11::ClearColor(float r, float g, float b, float a) {
    if (!context) return;
    const float color[4] = {r, g, b, a};
    for (ID3D11RenderTargetView* view : bound_color_views)
        if (view) context->ClearRenderTargetView(view, color);
}

void RendImpDirect3D11::ClearDepth(float depth) {
    // Stencil is cleared to 0 together with depth; there is no separate stencil clear here.
    if (context && bound_depth_view)
        context->ClearDepthStencilView(bound_depth_view, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, depth, 0);
}

void RendImpDirect3D11::SetViewport(int x, int y, int width, int height, float min_depth, float max_depth) {
    if (!context) return;
    D3D11_VIEWPORT viewport = {float(x), float(y), float(width), float(height), min_depth, max_depth};
    context->RSSetViewports(1, &viewport);
}

// Releases everything the creation steps made, in any state of completion, and may be called
// twice. The parts that need the context or the swap chain come before those are released.
void RendImpDirect3D11::Shutdown() {
    ready = false;
    // Unbinds all states, views and shaders first, so the context holds no references to the
    // objects released below.
    if (context) context->ClearState();
    for (auto& modes : blend_states)
        for (ID3D11BlendState*& state : modes) Release(state);
    Release(depth_stencil_state);
    depth_state_valid = false;
    for (ID3D11SamplerState*& sampler : samplers) Release(sampler);
    for (ID3D11RasterizerState*& state : rasterizer_states) Release(state);
    // Has to come before the context is released, since it does nothing without one.
    UnbindBackBuffer();
    Release(depth_buffer_view);
    Release(depth_buffer);
    Release(back_buffer_view);
    // DXGI does not allow releasing a swap chain in fullscreen state.
    if (swap_chain) SetFullscreenState(false);
    Release(swap_chain1);
    Release(swap_chain);
    Release(context1);
    Release(device1);
    Release(context);
    // With output null again, the next CreateDXGIObjects looks it up afresh from the then current
    // device.
    Release(output);
    Release(device);
    // Put back to their starting values so that a later Initialize on the same object does not
    // inherit state from the old device.
    current_shader = nullptr;
    scissor_enabled = false;
    left_fullscreen_on_deactivation = false;
}
