#pragma once
// Whether the converter will continue an interrupted conversion to an output: it keeps the
// closed pieces of a job that was killed, stopped or failed in a work folder beside the
// output, with their journal, and continues after the last of them when the same source
// and options are converted to that output again.
#include <string>

// True when the output (UTF-16, as the job record holds it) has an interrupted conversion.
bool hasInterruptedConversion(const std::wstring& output);

// The console line that says a job continues, for the output's UTF-8 name.
std::string continuingLine(const std::string& output);
