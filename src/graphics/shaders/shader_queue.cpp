// Shader uploads: straight to the renderer on the main thread (or where the renderer allows
// shader creation), otherwise queued for the main thread's next frame.
//
// Rules:
// - The pending list holds each record at most once; the request queue holds one request per
//   pending record, in arrival order. A second upload of a pending record is dropped: the
//   first request's code wins.
// - Requests own copies of their code and description; they are built outside the lock and
//   destroyed after their upload (or by BXI_ClearShaderQueue).
// - RESOURCE_QUEUE guards both lists and is never held while the renderer is called.
#include <cstring>

#include "base/report.h"
#include "base/threading/mutex.h"
#include "base/threading/threads.h"
#include "base/util/array.h"
#include "graphics/core/renderer_implementation.h"
#include "graphics/core/renderer_setup.h"
#include "graphics/shaders/shader_internal.h"
#include "graphics/shaders/shader_manager.h"
#include "shadertool/descriptions/shader_description.h"
#include "shadertool/descriptions/shader_types.h"

namespace {

struct QueuedShaderUpload {
    ShaderRecord* shader;
    BXByteBuffer code[ShaderTool::SHADER_KIND_COUNT];
    ShaderTool::ShaderDescription description;

    QueuedShaderUpload(ShaderRecord* record, const ShaderTool::ShaderDescription& source, const BXByteBuffer* from)
        : shader(record), description(source) {
        for (int i = 0; i < ShaderTool::SHADER_KIND_COUNT; ++i) {
            if (from[i].length > 0) code[i].WriteBytes(from[i].data, from[i].length);
        }
    }
};

BXArray<ShaderRecord*> g_pending;
BXArray<QueuedShaderUpload*> g_requests;

struct QueueLock {
    QueueLock() { BXI_LockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE); }
    ~QueueLock() { BXI_UnlockCoreMutex(CORE_MUTEX_RESOURCE_QUEUE); }
};

int IndexOf(const BXArray<ShaderRecord*>& list, const ShaderRecord* shader) {
    for (int i = 0; i < list.Count(); ++i) {
        if (list[i] == shader) return i;
    }
    return -1;
}

bool HasCode(const BXByteBuffer* code, int kind) { return code[kind].length > 0; }

}  // namespace

bool BXI_UploadShader(ShaderRecord* shader, const ShaderTool::ShaderDescription* description, BXByteBuffer* code) {
    if (!shader || !code) return false;
    RendererImplementation* renderer = BXI_GetRenderer();
    const bool raster = HasCode(code, ShaderTool::SHADER_KIND_VERTEX) && HasCode(code, ShaderTool::SHADER_KIND_PIXEL);
    const bool ray = HasCode(code, ShaderTool::SHADER_KIND_RGEN) && HasCode(code, ShaderTool::SHADER_KIND_RMISS);
    if (!raster && !ray) {
        const char* target = renderer ? ShaderTool::GetTargetName(static_cast<uint32_t>(renderer->GetShaderTargets()))
                                      : nullptr;
        BXI_Popup(BX_LOG_ERROR, "Shader '%s' does not have required code generated, maybe it is not targeted for '%s'?",
                  shader->name ? shader->name : "", target ? target : "");
        return false;
    }
    if (!renderer) return false;
    if (!BX_Threading_IsMainThread() && !(renderer->GetThreadingCapabilities() & RENDERER_THREADING_SHADERS)) {
        BXI_QueueShaderUpload(shader, description, code);
        return true;
    }
    const bool created = renderer->CreateShader(shader, description, code);
    if (!created) BXI_Popup(BX_LOG_ERROR, "Failed to load shader '%s' in renderer.", shader->name ? shader->name : "");
    if (created) {
        shader->flags |= SHADER_FLAG_UPLOADED;
    } else {
        shader->flags &= static_cast<uint8_t>(~SHADER_FLAG_UPLOADED);
    }
    return created;
}

void BXI_QueueShaderUpload(ShaderRecord* shader, const ShaderTool::ShaderDescription* description,
                           BXByteBuffer* code) {
    if (!shader || !code) return;
    {
        QueueLock lock;
        if (IndexOf(g_pending, shader) >= 0) return;
    }
    static const ShaderTool::ShaderDescription kEmpty;
    auto* request = new QueuedShaderUpload(shader, description ? *description : kEmpty, code);
    {
        QueueLock lock;
        if (IndexOf(g_pending, shader) < 0) {
            g_pending.Push(shader);
            g_requests.Push(request);
            request = nullptr;
        }
    }
    delete request;  // another thread queued this record first
}

bool BXI_IsShaderUploadPending(const ShaderRecord* shader) {
    QueueLock lock;
    return IndexOf(g_pending, shader) >= 0;
}

void BXI_ProcessShaderQueue() {
    BXArray<ShaderRecord*> pending;
    {
        QueueLock lock;
        if (g_pending.Count() == 0) return;
        pending = g_pending;
    }
    for (int i = 0; i < pending.Count(); ++i) {
        ShaderRecord* shader = pending[i];
        QueuedShaderUpload* request = nullptr;
        {
            QueueLock lock;
            for (int r = 0; r < g_requests.Count(); ++r) {
                if (g_requests[r]->shader == shader) {
                    request = g_requests[r];
                    g_requests.RemoveAt(r);
                    break;
                }
            }
        }
        if (!request) continue;
        // A record freed meanwhile (a built-in shader at renderer shutdown) gets nothing.
        if (shader->name) BXI_UploadShader(shader, &request->description, request->code);
        delete request;
    }
    QueueLock lock;
    for (int i = 0; i < pending.Count(); ++i) {
        const int at = IndexOf(g_pending, pending[i]);
        if (at >= 0) g_pending.RemoveAt(at);
    }
}

namespace {

// The requests still queued when the program ends are destroyed with the queue.
struct ShaderQueueCleanup {
    ~ShaderQueueCleanup() { BXI_ClearShaderQueue(); }
} g_cleanup;

}  // namespace

void BXI_ClearShaderQueue() {
    QueueLock lock;
    for (int i = 0; i < g_requests.Count(); ++i) delete g_requests[i];
    g_requests.Clear();
    g_pending.Clear();
}

