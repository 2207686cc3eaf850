// The mixer's one recursive lock (see velm.h): the mixer takes it around every channel and
// buffer call, the samples' readers around the opening, refilling and closing of decoders.
#pragma once

void VELM_Lock();
void VELM_Unlock();
