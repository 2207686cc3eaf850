// Features and program parameters.
//
// Rules:
// - A feature is a word in one of the three feature lists of the engine state (prog.xml's
//   APPLICATION list with developer.xml's, the platform variant's, the command line's), words
//   separated by spaces, commas or semicolons. It matches only as a whole word.
// - A parameter is a value of res://prog.xml: the current platform variant's, else
//   PARAMETERS/APPLICATION's.
#pragma once

// True when a list holds the name as a whole word; the lists are tested in order.
bool BXI_HasFeature(const char* name);

// The value of the key in the current variant, else in PARAMETERS/APPLICATION; null when
// neither has it, and for a prog.xml without VARIANTS. A missing variant node is reported.
// The text lives as long as the prog.xml database.
const char* BXI_GetParameter(const char* key);
