// InputImp: the interface of the input back ends (game pads and other devices polled each
// frame). The host keeps up to 8 implementations in a list, calls Update before the program's
// update and EndFrame after presenting, and reports back-end error codes through
// BXI_ReportErrorCode.
#pragma once

struct BraxoState;

class InputImp {
public:
    virtual ~InputImp() {}
    // False: the host does not list the object.
    virtual bool IsSupported() = 0;
    virtual const char* GetName() = 0;
    // Called once after listing; the answer is not used.
    virtual bool Initialize(BraxoState* state) = 0;
    virtual void Shutdown() = 0;
    // On window activation changes.
    virtual void SetEnabled(bool enabled) = 0;
    // Polls the devices and reports input codes.
    virtual void Update() = 0;
    virtual void EndFrame() = 0;
    // Asked by the platform-call dispatcher; null when the command is not the back end's.
    virtual const char* CallFunction(const char* name, const char* argument) = 0;
};

// Error codes of input back ends: category in the high 16 bits (4 XInput), error below.
constexpr unsigned BX_INPUT_ERROR_LIBRARY_NOT_LOADED = 0x40000;
constexpr unsigned BX_INPUT_ERROR_FUNCTIONS_NOT_LOADED = 0x40001;

// Reports an input back end's error code as an ERROR popup.
void BXI_ReportErrorCode(unsigned code);
