/*
 * Copies, resets and frees what one Shader XML declares, and empties the code buffers kept beside
 * it. The lists copy themselves. The one raw pointer, tags, is replaced through SetTags() alone,
 * so the destructor has a single block to free.
 */
#include "shadertool/descriptions/shader_description.h"

#include <cstdlib>
#include <new>

namespace ShaderTool {

namespace {

template <typename T>
void Empty(BXArray<T>& list) {
    list.Clear();
    list.Reserve(0);
}

}  // namespace

// tags starts null and gets its own copy in the body; copying the pointer would make two
// destructors free the same block.
ShaderDescription::ShaderDescription(const ShaderDescription& other)
    : buffers(other.buffers), constants(other.constants), definitions(other.definitions), images(other.images),
      pixelConstants(other.pixelConstants), pixelOutputs(other.pixelOutputs), pixelTextures(other.pixelTextures),
      rayPayloads(other.rayPayloads), sources(other.sources), vertexConstants(other.vertexConstants),
      vertexInputs(other.vertexInputs), vertexOutputs(other.vertexOutputs), rayTracingGroup(other.rayTracingGroup),
      stageMask(other.stageMask), targetMask(other.targetMask), fileTime(other.fileTime), version(other.version) {
    SetTags(other.tags);
}

ShaderDescription::~ShaderDescription() { std::free(tags); }

void ShaderDescription::SetTags(const char* text) {
    char* copy = text ? BXI_DuplicateString(text) : nullptr;
    std::free(tags);
    tags = copy;
}

void ShaderDescription::Clear() {
    Empty(buffers);
    Empty(constants.constants);
    Empty(definitions);
    Empty(images);
    Empty(pixelConstants.constants);
    Empty(pixelOutputs);
    Empty(pixelTextures);
    Empty(rayPayloads);
    Empty(sources);
    Empty(vertexConstants.constants);
    Empty(vertexInputs);
    Empty(vertexOutputs);
    constants.pushConstantOffset = -1;
    pixelConstants.pushConstantOffset = -1;
    vertexConstants.pushConstantOffset = -1;
    // Leaves an owned empty text, whereas a newly constructed description has null tags.
    SetTags("");
    rayTracingGroup = -1;
    stageMask = 0;
    targetMask = 0;
    fileTime = 0;
    version = 0;
}

}  // namespace ShaderTool

void BXI_DestroyCodeBuffers(BXByteBuffer* buffers) {
    for (int i = ShaderTool::SHADER_KIND_COUNT - 1; i >= 0; --i) {
        buffers[i].~BXByteBuffer();
        // The owner of the array still destroys its elements later, as ShaderUploadRequest does
        // after its destructor body, so each slot must hold a live object again.
        new (&buffers[i]) BXByteBuffer();
    }
}
