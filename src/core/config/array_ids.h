// The developer-mode check of DataManager arrays for duplicate node ids and duplicate
// attribute names; each duplicate is reported as a WARNING popup.
#pragma once

class DMArray;

void BXI_ValidateArrayIds(const DMArray* array);
