// The built-in function table: the sixteen type constructors, the intrinsics, and the
// sampling and ray-tracing functions of the stage being translated, as ordinary function
// declarations (marked built-in). A call resolves to the first declaration that accepts its
// arguments, so the order of the declarations is part of the language.
//
// Rules:
// - The table owns its declarations with their parameter lists; they never enter the parse
//   context's node list.
// - The general list is made once; the stage list holds the declarations of one shader kind
//   and is emptied before every source.
#pragma once

#include <initializer_list>

#include "base/util/array.h"
#include "shadertool/front_end/syntax_tree.h"

namespace ShaderTool {

class BuiltinFunctionTable {
public:
    BuiltinFunctionTable();
    ~BuiltinFunctionTable();
    BuiltinFunctionTable(const BuiltinFunctionTable&) = delete;
    BuiltinFunctionTable& operator=(const BuiltinFunctionTable&) = delete;

    void AddStageBuiltins(int32_t kind);
    void ClearList(BXArray<FunctionNode*>& list);
    FunctionNode* NewDeclaration(const char* name, int32_t id, BXArray<FunctionNode*>& list);
    FunctionNode* AddBuiltin(BXArray<FunctionNode*>& list, const char* name, int32_t id, const TypeDescriptor& result,
                             std::initializer_list<TypeDescriptor> parameters);
    // n parameters of one type.
    FunctionNode* AddBuiltin(BXArray<FunctionNode*>& list, const char* name, int32_t id, const TypeDescriptor& result,
                             const TypeDescriptor& parameter, int count);
    void FinishDeclaration(FunctionNode* declaration);

    BXArray<FunctionNode*> general;
    BXArray<FunctionNode*> stage;

private:
    void AddConstructors();
    void AddIntrinsics();
};

}  // namespace ShaderTool
