// The back ends this program links: the renderer, the sound back end and game pads, installed
// into the lifecycle's links before start-up.
#pragma once

void BXI_InstallBackEnds();
