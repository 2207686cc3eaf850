/*
 * Spells types as text and builds from them the keys that tell functions apart. GetSignatureKey
 * walks the list that Parameters returns and appends GetTypeName's short form for each entry, so
 * two overloads with the same name get different keys only where those short spellings differ.
 */
#include "shadertool/front_end/syntax_tree.h"

namespace ShaderTool {

ListNode* FunctionNode::Parameters() const {
    if (children.Count() == 0 || !children[0] || children[0]->nodeClass != NODE_LIST) return nullptr;
    return static_cast<ListNode*>(children[0]);
}

std::string GetTypeName(const TypeDescriptor& type, bool shortForm) {
    std::string text;
    switch (type.baseType) {
        case BASE_TYPE_BOOL: text = shortForm ? "b" : "bool"; break;
        case BASE_TYPE_FLOAT: text = shortForm ? "f" : "float"; break;
        case BASE_TYPE_INT: text = shortForm ? "i" : "int"; break;
        case BASE_TYPE_UINT: text = shortForm ? "u" : "uint"; break;
        case BASE_TYPE_VOID: text = shortForm ? "v" : "void"; break;
        case BASE_TYPE_IMAGE2D:
            if (!shortForm) {
                text = "Image2D";
            } else if (type.imageKind == 0) {
                text = "im2";
            }
            break;
        case BASE_TYPE_TEXTURE:
            if (type.textureKind == TEXTURE_KIND_2D) text = shortForm ? "t2" : "Texture2D";
            if (type.textureKind == TEXTURE_KIND_3D) text = shortForm ? "t3" : "Texture3D";
            if (type.textureKind == TEXTURE_KIND_CUBE) text = shortForm ? "tc" : "TextureCube";
            break;
        // The underscore keeps a struct's short spelling apart from the built-in ones: a struct
        // named f3 gives "_f3", while float3 gives "f3".
        case BASE_TYPE_STRUCT: text = std::string(shortForm ? "_" : "") + (type.name ? type.name : ""); break;
        default: break;
    }
    // A vector size of 2 or more wins over a matrix size. Matrix size 4 on a float gives "fx4" in
    // short form and "float4x4" in long form.
    if (type.vectorSize >= 2) {
        text += std::to_string(type.vectorSize);
    } else if (type.matrixSize > 0) {
        text += shortForm ? "x" + std::to_string(type.matrixSize)
                          : std::to_string(type.matrixSize) + "x" + std::to_string(type.matrixSize);
    }
    if (shortForm && type.isBufferElement) text = "b_" + text;
    if (shortForm && type.arraySize != 0) text += "[" + std::to_string(type.arraySize);
    return text;
}

std::string GetSignatureKey(const FunctionNode& function) {
    std::string key = function.name.text ? function.name.text : "";
    const ListNode* parameters = function.Parameters();
    if (!parameters || parameters->children.Count() == 0) return key + ",";
    for (int i = 0; i < parameters->children.Count(); ++i) {
        const SyntaxNode* parameter = parameters->children[i];
        // The comma is added before the entry is checked, so a null or non-variable entry still
        // holds its place in the key.
        key += ",";
        if (parameter && parameter->nodeClass == NODE_VARIABLE)
            key += GetTypeName(static_cast<const VariableNode*>(parameter)->type, true);
    }
    return key;
}

}  // namespace ShaderTool
