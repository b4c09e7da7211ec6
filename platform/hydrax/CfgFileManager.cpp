/*
 * Finds a configuration file in the Ogre resource groups and loads it as key=value lines, formats
 * settings back into such lines, and reads typed values from a loaded file. Each typed reader goes
 * through readSetting or readNumber: findSetting fetches the raw text from the unnamed section, a
 * parse function must convert the whole text, and a failed parse or range check logs a line and
 * falls back to the caller's `missing` value. load must have filled the ConfigFile before the
 * readers are called; they only look settings up.
 */
#include "platform/hydrax/CfgFileManager.h"

#include <OgreResourceGroupManager.h>
#include <OgreStringConverter.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/ResourceFileCheck.h"
#include "platform/hydrax/Log.h"

namespace Hydrax {

bool CfgFileManager::load(const Ogre::String& file, Ogre::ConfigFile& config)
{
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    Ogre::DataStreamPtr stream;
    // The first group that holds the file decides; later groups are not searched, even when that
    // group's copy is refused.
    for (const Ogre::String& group : groups.getResourceGroups()) {
        if (groups.resourceExists(group, file)) {
            // Its stream would wait on a FIFO for good.
            const std::string irregular = platform::irregularResource(group, file);
            // A non-empty description means the resource is no regular file, and the description
            // goes into the log line.
            if (!irregular.empty()) {
                log("Configuration file " + file + " " + irregular + "; it is not read.");
                return false;
            }
            stream = groups.openResource(file, group, nullptr, false);
            break;
        }
    }
    if (!stream) {
        log("Configuration file " + file + " not found in the resources.");
        return false;
    }
    // Cleared first, so that keys from an earlier load do not linger beside the new ones.
    config.clear();
    // "=" separates key from value and whitespace is trimmed, so "PG_Height = 3.75" gives key
    // "PG_Height" and text "3.75".
    config.load(stream, "=", true);
    log("Configuration file " + file + " loaded.");
    return true;
}

Ogre::String CfgFileManager::_getCfgString(const Ogre::String& key, int value)
{
    return key + "=" + Ogre::StringConverter::toString(value) + "\n";
}

Ogre::String CfgFileManager::_getCfgString(const Ogre::String& key, const Size& value)
{
    return key + "=" + Ogre::StringConverter::toString(value.Width) + "x" +
           Ogre::StringConverter::toString(value.Height) + "\n";
}

Ogre::String CfgFileManager::_getCfgString(const Ogre::String& key, float value)
{
    return key + "=" + Ogre::StringConverter::toString(value) + "\n";
}

Ogre::String CfgFileManager::_getCfgString(const Ogre::String& key, bool value)
{
    // The same spellings parseBool accepts, so a saved file reads back unchanged.
    return key + "=" + (value ? "true" : "false") + "\n";
}

Ogre::String CfgFileManager::_getCfgString(const Ogre::String& key, const Ogre::Vector3& value)
{
    // Components are separated by single spaces, which parseVector3 splits on.
    return key + "=" + Ogre::StringConverter::toString(value.x) + " " + Ogre::StringConverter::toString(value.y) +
           " " + Ogre::StringConverter::toString(value.z) + "\n";
}

namespace {

// The key's text in the unnamed section (the files have no sections); false
// when the key is absent.
bool findSetting(Ogre::ConfigFile& config, const Ogre::String& key, Ogre::String& text)
{
    const Ogre::ConfigFile::SettingsBySection_& sections = config.getSettingsBySection();
    // Settings that stand before any section header are kept under the blank section name.
    auto section = sections.find(Ogre::BLANKSTRING);
    if (section == sections.end()) return false;
    auto setting = section->second.find(key);
    if (setting == section->second.end()) return false;
    text = setting->second;
    return true;
}

void logBadValue(const Ogre::String& key, const Ogre::String& text, const char* kind)
{
    log("The value '" + text + "' of " + key + " is not " + kind + "; it is ignored.");
}

// Whole text as an int, nothing else on it.
bool parseInt(const Ogre::String& text, int& value)
{
    // strtol on "" would leave `end` at the terminator and report 0, so empty text is refused
    // here.
    if (text.empty()) return false;
    // strtol sets errno only on failure, so a value left over from an earlier call would refuse a
    // good number.
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // The text must be consumed to its end ("12abc" fails), and where long is wider than int,
    // "3000000000" parses as long but is refused by the int bounds.
    if (errno != 0 || *end != '\0' || parsed < -2147483647L - 1 || parsed > 2147483647L) return false;
    value = int(parsed);
    return true;
}

// Whole text as a finite float.
bool parseFloat(const Ogre::String& text, float& value)
{
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const float parsed = std::strtof(text.c_str(), &end);
    // strtof accepts "inf" and "nan", which isfinite refuses; "1e40" overflows float and sets
    // ERANGE.
    if (errno != 0 || *end != '\0' || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

bool parseBool(const Ogre::String& text, bool& value)
{
    // Compared in lower case, so "TRUE" and "Yes" are accepted; empty text matches nothing and is
    // refused.
    Ogre::String lower = text;
    Ogre::StringUtil::toLowerCase(lower);
    if (lower == "true" || lower == "yes" || lower == "1") value = true;
    else if (lower == "false" || lower == "no" || lower == "0") value = false;
    else return false;
    return true;
}

// "<n>" (a square) or "<width>x<height>".
bool parseSize(const Ogre::String& text, Size& size)
{
    // "50x50" splits at the x into 50 and 50; "64" gives 64x64. Spaces around the x are refused,
    // since parseInt needs the text to end with the digits.
    const Ogre::String::size_type x = text.find_first_of("xX");
    if (x == Ogre::String::npos) {
        if (!parseInt(text, size.Width)) return false;
        size.Height = size.Width;
        return true;
    }
    // Width may already be written when Height fails; parseSetting then reports failure and the
    // caller returns `missing`.
    return parseInt(text.substr(0, x), size.Width) && parseInt(text.substr(x + 1), size.Height);
}

bool parseVector3(const Ogre::String& text, Ogre::Vector3& value)
{
    const Ogre::StringVector parts = Ogre::StringUtil::split(text, " \t");
    // Exactly three fields are needed: "1 2" and "1 2 3 4" both fail.
    return parts.size() == 3 && parseFloat(parts[0], value.x) && parseFloat(parts[1], value.y) &&
           parseFloat(parts[2], value.z);
}

// Whether the key holds a value of the kind, which is then in `value`; a text
// that does not parse is logged as not being `kind`.
template <class T, class Parse>
bool parseSetting(Ogre::ConfigFile& config, const Ogre::String& key, Parse parse, const char* kind, T& value,
                  Ogre::String& text)
{
    // An absent key returns false without a log line; only text that is present and unparseable is
    // logged. `text` comes back out so readNumber can quote it.
    if (!findSetting(config, key, text)) return false;
    if (parse(text, value)) return true;
    logBadValue(key, text, kind);
    return false;
}

// The setting's value, or `missing` when there is none or it does not parse.
template <class T, class Parse>
T readSetting(Ogre::ConfigFile& config, const Ogre::String& key, const T& missing, Parse parse, const char* kind)
{
    T value = missing;
    Ogre::String text;
    // `missing` is returned explicitly on failure because parseSize and parseVector3 can leave
    // `value` partly overwritten.
    return parseSetting(config, key, parse, kind, value, text) ? value : missing;
}

// The same for a number, also `missing` (logged with the range) outside lowest..highest.
template <class T, class Parse>
T readNumber(Ogre::ConfigFile& config, const Ogre::String& key, const T& missing, Parse parse, const char* kind,
             const T& lowest, const T& highest)
{
    T value = missing;
    Ogre::String text;
    if (!parseSetting(config, key, parse, kind, value, text)) return missing;
    // Both ends are included: with 0 to 50, "50" is kept and "60" is parsed, logged with its range
    // and replaced by `missing`. NaN cannot arrive here because parseFloat refuses it.
    if (value >= lowest && value <= highest) return value;
    log("The value '" + text + "' of " + key + " lies outside " + Ogre::StringConverter::toString(lowest) + " to " +
        Ogre::StringConverter::toString(highest) + "; it is ignored.");
    return missing;
}

}  // namespace

int CfgFileManager::_getIntValue(Ogre::ConfigFile& config, const Ogre::String& key, int missing)
{
    // Without bounds any int is accepted; the overload below adds a range check.
    return readSetting(config, key, missing, parseInt, "a whole number");
}

float CfgFileManager::_getFloatValue(Ogre::ConfigFile& config, const Ogre::String& key, float missing)
{
    return readSetting(config, key, missing, parseFloat, "a finite number");
}

int CfgFileManager::_getIntValue(Ogre::ConfigFile& config, const Ogre::String& key, int missing, int lowest,
                                 int highest)
{
    return readNumber(config, key, missing, parseInt, "a whole number", lowest, highest);
}

float CfgFileManager::_getFloatValue(Ogre::ConfigFile& config, const Ogre::String& key, float missing, float lowest,
                                     float highest)
{
    return readNumber(config, key, missing, parseFloat, "a finite number", lowest, highest);
}

bool CfgFileManager::_getBoolValue(Ogre::ConfigFile& config, const Ogre::String& key, bool missing)
{
    return readSetting(config, key, missing, parseBool, "true or false");
}

Size CfgFileManager::_getSizeValue(Ogre::ConfigFile& config, const Ogre::String& key, const Size& missing)
{
    return readSetting(config, key, missing, parseSize, "a size (width x height)");
}

Ogre::Vector3 CfgFileManager::_getVector3Value(Ogre::ConfigFile& config, const Ogre::String& key,
                                               const Ogre::Vector3& missing)
{
    return readSetting(config, key, missing, parseVector3, "three numbers");
}

}  // namespace Hydrax
