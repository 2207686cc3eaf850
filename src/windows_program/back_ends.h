// The back ends a program links: the renderer, the sound back end and game pads, installed
// into the lifecycle's links before start-up.
#pragma once

// Each program's own: its renderer, then the shared ones below.
void BXI_InstallBackEnds();

// What both programs share: the renderers' window link, the Velvet Mixer on DirectSound (the
// null implementation takes over when it cannot start) with this window, the desktop size for
// the resolution choice, XInput game pads, the start-up prefetch of the pad and sound libraries
// and the Windows platform calls (dialogs, clipboard, links) behind the host's platform-call
// chain.
void BXI_InstallSharedBackEnds();

// The Windows platform calls' part of it: the handler behind the host's platform-call chain and
// this program's window as the calls' window link.
void BXI_InstallPlatformCalls();
