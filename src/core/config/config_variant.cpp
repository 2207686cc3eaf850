// The platform variant: VARIANTS validation, the choice of the node, and its keys.
#include <cstring>

#include "base/report.h"
#include "base/util/strings.h"
#include "core/config/config_values.h"
#include "core/config/configuration.h"
#include "core/config/platform_tables.h"
#include "core/engine_state.h"
#include "data/data_manager.h"
#include "filesystem/file_api.h"
#include "platform/popup.h"
#include "platform/process.h"

namespace bx_config {

namespace {

// Only warns: no node is removed or changed, so the choice of the variant afterwards works on the
// same array.
void ValidateVariants(const DMArray& variants) {
    const int count = variants.nodes.Count();
    for (int i = 0; i < count; ++i) {
        // The inner loop covers the whole array, so a matching pair is met from both sides, as 0-1
        // and as 1-0. The test i != j keeps a node from matching itself.
        for (int j = 0; j < count; ++j) {
            if (i != j && BXI_IsSameString(variants.nodes[i]->id, variants.nodes[j]->id))
                BXI_Popup(BX_LOG_WARNING,
                          "There are multiple VARIANTS with id '%s' in prog.xml. There can be only one.",
                          variants.nodes[i]->id);
        }
    }
    // Looked for in every variant, not just the one that will be chosen. For the chosen one,
    // ReadAudioPackage reports the two format keys as well, even outside developer mode.
    const char* const deprecated[] = {"program_library", "music_format", "sound_fx_format"};
    for (int i = 0; i < count; ++i) {
        const DMNode& node = *variants.nodes[i];
        if (BXI_IsSameString(node.id, "METRO"))
            BXI_ShowPopup(BX_LOG_WARNING, "Deprecated variant id METRO found in prog.xml. Replace it with WINDOWS_RT.");
        for (int a = 0; a < node.attributes.Count(); ++a) {
            for (const char* name : deprecated) {
                if (!BXI_IsSameString(node.attributes[a].name, name)) continue;
                BXString text = BXString::FromFormat("Deprecated parm '%s' in prog.xml. Remove it.", name);
                BXI_ShowPopup(BX_LOG_WARNING, text.text);
            }
        }
    }
}

// Accepts a library name with or without its extension: "abc" becomes "abc.dll", while "abc.dll"
// is stored as it is. The search is case-sensitive and finds ".dll" anywhere in the name.
void SetInputImplementation(BraxoState& state, const char* name) {
    if (std::strstr(name, ".dll")) {
        BXI_SetStateString(state.input_implementation, name);
        return;
    }
    BXString with_extension = BXString::FromFormat("%s.dll", name);
    BXI_SetStateString(state.input_implementation, with_extension.text);
}

// Picks the advice by an exact, case-sensitive comparison: a value equal to the standard can
// simply be removed, while another one needs its own package listed in addon_packages. The value
// is compared whole, including any "@open:" marker. Neither value nor standard may be null.
BXString MusicFormatWarning(const char* platform, const char* value, const char* standard) {
    if (std::strcmp(value, standard) == 0)
        return BXString::FromFormat(
            "prog.xml:%s defines deprecated 'music_format' parameter '%s'. Just remove it.\n\nThis platform always "
            "uses music format '%s'.\n\nSee BRAXO/docs/audio-formats-per-platform.txt for more info.",
            platform, value, standard);
    return BXString::FromFormat(
        "prog.xml:%s defines deprecated 'music_format' parameter '%s' but the value differs from platform standard "
        "('%s'). To fix the issue:\n1) Remove 'music_format' from prog.xml for this variant, and\n2) Add "
        "data-music-%s to addon_packages.\n\nSee BRAXO/docs/audio-formats-per-platform.txt for more info.",
        platform, value, standard, value);
}

// Has the same parameters as MusicFormatWarning so that ReadAudioPackage can take either one as
// its FormatWarning.
BXString SoundFxFormatWarning(const char* platform, const char* value, const char* standard) {
    if (std::strcmp(value, standard) == 0)
        return BXString::FromFormat(
            "prog.xml:%s defines deprecated 'sound_fx_format' parameter '%s'. Just remove it.\n\nThis platform always "
            "uses sound effect format '%s'.\n\nSee BRAXO/docs/audio-formats-per-platform.txt for more info.",
            platform, value, standard);
    return BXString::FromFormat(
        "prog.xml:%s defines deprecated 'sound_fx_format' parameter '%s' but the value differs from platform "
        "standard ('%s'). To fix the issue:\n1) Remove 'sound_fx_format' from prog.xml for this variant, and\n2) Add "
        "data-sfx-%s to addon_packages.\n\nSee BRAXO/docs/audio-formats-per-platform.txt for more info.",
        platform, value, standard, value);
}

using FormatWarning = BXString (*)(const char* platform, const char* value, const char* standard);

// A deprecated format key is reported and names the package; without it, the platform's
// standard package is used when its archive is there.
void ReadAudioPackage(const DMNode& node, const char* key, const char* prefix, const char* platform,
                      const char* standard, FormatWarning warning, char*& package) {
    if (const char* value = node.GetValue(key)) {
        BXI_ShowPopup(BX_LOG_WARNING, warning(platform, value, standard).text);
        // Skips the six characters of "@open:", counted from the start of the value, so the marker
        // has to come first. With the prefix "data-sfx-", "@open:abc" gives "data-sfx-abc".
        const char* format = std::strstr(value, "@open:") ? value + 6 : value;
        BXString name = BXString::FromFormat("%s%s", prefix, format);
        // The named package is stored without looking for its archive; only the standard package
        // below is checked.
        BXI_SetStateString(package, name.text);
        return;
    }
    BXString name = BXString::FromFormat("%s%s", prefix, standard);
    BXString archive = BXString::FromFormat("res://%s.pak", name.text);
    // Null is passed when the archive is missing, so the state does not name a standard package
    // that is not there.
    BXI_SetStateString(package, BX_FileSystem_FileExists(archive.text) ? name.text : nullptr);
}

// The resolutions value without the entries no window can have (each reported); "*", the
// display's own sizes, when none is left. The list ends at its first empty entry, as the
// resolution choice reads it, and an entry beginning with '*' is the screen buffer's size.
BXString UsableResolutions(const char* value, const char* variant) {
    // A value that begins with '*' is returned whole, with any entries after it unchecked. The
    // caller replaces a missing key with "*", so it does not pass null.
    if (!value || value[0] == '*') return BXString(value);
    // Starts as the empty text, not null, because its first character is read below.
    BXString usable("");
    const int count = BXI_CountTokens(value, ",");
    char entry[BX_TOKEN_BUFFER_SIZE];
    for (int i = 0; i < count; ++i) {
        if (!BXI_GetToken(entry, sizeof(entry), value, ",", i) || !entry[0]) break;
        int32_t width = 0, height = 0;
        ReadSize(entry, width, height);
        // A missing part reads as 0, so "800" becomes 800x0 and is refused. An entry beginning
        // with '*' has no numbers to check and is kept.
        if (entry[0] != '*' && !BXI_IsUsableWindowSize(width, height)) {
            Warn("prog.xml: variant '%s' resolutions entry '%s' is not a window size (1x1 to %dx%d); it is left out.",
                 variant, entry, BX_LARGEST_WINDOW_SIDE, BX_LARGEST_WINDOW_SIDE);
            continue;
        }
        // The comma depends on what has been kept, not on i, so a dropped first entry leaves no
        // leading comma: "800,800x600" becomes "800x600".
        usable.AppendFormat("%s%s", usable.text[0] ? "," : "", entry);
    }
    // An empty value also gets past this line and ends as "*", with a warning.
    if (usable.text[0]) return usable;
    Warn("prog.xml: variant '%s' resolutions '%s' holds no window size; '*' (the display's sizes) is used.", variant,
         value);
    return BXString("*");
}

// For most keys a missing one leaves the state or record as it was. The resolutions and the two
// audio packages are the exceptions, as they fall back to a default. The order matters where a
// later step replaces an earlier one, as with the input implementation.
void ReadVariantKeys(const DMNode& node, const DMNode* developer, const char* platform, BraxoState& state,
                     BX_ProgramInterface& record) {
    if (const char* v = node.GetValue("name")) CopyField(record.title, sizeof(record.title), v);
    if (const char* v = node.GetValue("developer")) CopyField(record.developer_name, sizeof(record.developer_name), v);
    if (const char* v = node.GetValue("version")) CopyField(record.version, sizeof(record.version), v);
    if (node.GetValue("renderer_implementation"))
        BXI_Popup(BX_LOG_ERROR, "Deprecated 'renderer_implementation' definition in prog.xml. Remove it.");
    // Called whether or not the deprecated key is present. The hook is not tested for null, so the
    // configuration hooks must be set before a variant is read.
    BXI_GetConfigurationHooks().bind_renderer();

    if (const char* v = node.GetValue("input_implementations"))
        SetInputImplementation(state, v);
    else if (node.GetValue("input_implementation"))
        BXI_Popup(BX_LOG_WARNING,
                  "In prog.xml parameter input_implementation is not in use: use input_implementations instead (note "
                  "the s).");
    // Comes after the variant's own key so that developer.xml wins. The node may be null, and
    // outside developer mode it is ignored.
    if (state.developer_mode && developer) {
        if (const char* v = developer->GetValue("input_implementations"))
            SetInputImplementation(state, v);
        else if (developer->GetValue("input_implementation"))
            BXI_Popup(BX_LOG_WARNING,
                      "In developer.xml parameter input_implementation is not in use: use input_implementations "
                      "instead (note the s).");
    }

    if (const char* v = node.GetValue("reference_resolution"))
        ReadSize(v, record.video.reference_width, record.video.reference_height);
    if (const char* v = node.GetValue("locale")) {
        BXString locale(v);
        // Only the exact text "auto" asks for the system language, which is then lower-cased. If
        // the hook answers null, the locale stays "auto"; a locale written out in prog.xml keeps
        // its case.
        if (std::strcmp(v, "auto") == 0) {
            if (const char* language = BXI_GetConfigurationHooks().get_language()) {
                locale.Set(language);
                locale.ToLower();
            }
        }
        SetLocale(state, record, locale.text);
    }
    // A forced resolution keeps the list already in the state and skips the windowed switch below
    // too, even for a forced variant.
    if (!state.forced_resolution) {
        const char* v = node.GetValue("resolutions");
        // A missing key becomes "*" before the check, so it gives the display's sizes without a
        // warning.
        BXString usable = UsableResolutions(v ? v : "*", node.id);
        BXI_SetStateString(state.resolutions, usable.text);
        if (state.forced_variant) record.video.windowed = 1;
        BXI_PrintDebug("Supported resolutions: '%s'.", state.resolutions);
    }
    if (const char* v = node.GetValue("features")) {
        BXI_SetStateString(state.features[1], v);
        // Must follow the store above, because the switch is worked out from the feature lists and
        // would otherwise miss a NO_POPUPS given by this variant.
        UpdatePopupSwitch(state);
    }
    if (const char* v = node.GetValue("control_interfaces")) BXI_SetStateString(state.control_interfaces, v);

    // Taken from the platform name, not from node.id: the node may have been found under the
    // preferred id, while the audio standards belong to the platform. With a forced variant, the
    // name is that variant's.
    const int platform_id = BXI_GetPlatformIdFromName(platform);
    ReadAudioPackage(node, "music_format", "data-music-", platform, BXI_GetMusicFormatName(platform_id),
                     MusicFormatWarning, state.music_package);
    ReadAudioPackage(node, "sound_fx_format", "data-sfx-", platform, BXI_GetSoundFormatName(platform_id),
                     SoundFxFormatWarning, state.sound_fx_package);

    if (const char* v = node.GetValue("packages")) BXI_SetStateString(state.packages, v);
    if (const char* v = node.GetValue("addon_packages")) BXI_SetStateString(state.addon_packages, v);
    if (const char* v = node.GetValue("gfx_packages")) BXI_SetStateString(state.gfx_packages, v);
    if (node.GetValue("sound_implementation"))
        BXI_ShowPopup(BX_LOG_WARNING, "Deprecated 'sound_implementation' definition in prog.xml. Remove it.");
    if (const char* v = node.GetValue("manifest")) RegisterManifests(v);
}

}  // namespace

// The chosen node belongs to prog, which must stay alive until the keys have been read.
bool ReadVariant(const DMDatabase& prog, const char* preferred_id, const char* platform_name,
                 const DMNode* developer, BraxoState& state, BX_ProgramInterface& record) {
    const DMArray* variants = prog.FindArray("VARIANTS");
    // Runs before the choice, so the warnings appear even when no variant matches.
    if (variants && state.developer_mode) ValidateVariants(*variants);

    // A forced variant is the only id tried.
    const char* platform = state.forced_variant ? state.forced_variant : platform_name;
    const DMNode* node = nullptr;
    if (variants) {
        // The preferred id goes first and the platform name is the fallback. A forced variant
        // skips the preferred id, so a misspelt one ends in the error below instead of quietly
        // running another variant.
        if (!state.forced_variant) node = variants->FindNode(preferred_id);
        if (!node) node = variants->FindNode(platform);
    }
    // A prog.xml without a VARIANTS array ends here as well.
    if (!node) {
        BXI_Popup(BX_LOG_ERROR,
                  "No build variant found for current platform id '%s'.\n\nUse force_variant to use another platform "
                  "for development purposes.",
                  platform);
        BXI_ExitProcess(-1);
        // The node is null here, so this return keeps it from being dereferenced below should the
        // exit call come back.
        return false;
    }
    // Records the id of the node that matched, which can differ from platform when the preferred
    // id was found.
    BXI_SetStateString(state.variant_id, node->id);
    ReadVariantKeys(*node, developer, platform, state, record);
    return true;
}

}  // namespace bx_config
