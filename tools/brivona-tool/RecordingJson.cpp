/*
 * Renders a recording descriptor either as a JSON object or as one line of text. Both derive the
 * trigger code and label from the name DescriptorName gives, so the two forms agree. WriteTime
 * adds a calendar time as a nested object and relies on the caller having written its key first.
 */
#include "RecordingJson.h"

#include "playcore/RecordingNames.h"
#include "playcore/TextEscape.h"

namespace recjson {
namespace {

// Eight integer members in a fixed order; the caller must write the Key first, as WriteDescriptor
// does for startTime and endTime.
void WriteTime(JsonWriter& json, const playcore::CalendarTime& t) {
    json.BeginObject();
    json.Key("year").Int(t.year);
    json.Key("month").Int(t.month);
    json.Key("dayOfWeek").Int(t.dayOfWeek);
    json.Key("day").Int(t.day);
    json.Key("hour").Int(t.hour);
    json.Key("minute").Int(t.minute);
    json.Key("second").Int(t.second);
    json.Key("milliseconds").Int(t.milliseconds);
    json.EndObject();
}

} // namespace

void WriteDescriptor(JsonWriter& json, const playcore::RecordingDescriptor& d) {
    // The name is taken once and serves both the trigger code and the label below.
    const std::string& name = playcore::DescriptorName(d);
    json.BeginObject();
    json.Key("mainPath").String(d.mainPath);
    json.Key("mainName").String(d.mainName);
    json.Key("rearPath").String(d.rearPath);
    json.Key("rearName").String(d.rearName);
    json.Key("listIndex").Int(d.listIndex);
    json.Key("serial").Int(d.serial);
    json.Key("group").Int(d.group);
    json.Key("nameInitial").Int(d.nameInitial);
    json.Key("marked").Int(d.marked);
    json.Key("parking").Int(d.parking);
    json.Key("resolutionCode").Int(d.resolutionCode);
    json.Key("frameRate").Number(d.frameRate);
    // The key is written bare here because its value is the object WriteTime opens next.
    json.Key("startTime");
    WriteTime(json, d.startTime);
    json.Key("endTime");
    WriteTime(json, d.endTime);
    json.Key("mainSize").UInt(d.mainSize);
    json.Key("rearSize").UInt(d.rearSize);
    json.Key("trigger").Int(playcore::TriggerCode(name));
    json.Key("label").String(playcore::TriggerLabel(name));
    json.EndObject();
}

// Produces the escaped name, then "[code label]" with the label left out when empty, then each
// camera's escaped path or "-". A size is added only after a path that is present; a recording
// with no rear file ends in "  rear: -".
std::string DescriptorLine(const playcore::RecordingDescriptor& d) {
    const std::string& name = playcore::DescriptorName(d);
    const std::string label = playcore::TriggerLabel(name);
    std::string line = playcore::EscapeForText(name);
    line += "  [" + std::to_string(playcore::TriggerCode(name));
    if (!label.empty()) {
        line += " " + label;
    }
    line += "]";
    line +=
        "  main: " + (d.mainPath.empty() ? std::string("-") : playcore::EscapeForText(d.mainPath));
    if (!d.mainPath.empty()) {
        line += " (" + std::to_string(d.mainSize) + " bytes)";
    }
    line +=
        "  rear: " + (d.rearPath.empty() ? std::string("-") : playcore::EscapeForText(d.rearPath));
    if (!d.rearPath.empty()) {
        line += " (" + std::to_string(d.rearSize) + " bytes)";
    }
    return line;
}

} // namespace recjson
