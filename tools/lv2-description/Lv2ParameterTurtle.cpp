#include "tools/lv2-description/Lv2ParameterTurtle.h"
#include <charconv>
#include <cmath>
#include <map>
#include <set>

namespace lv2description
{
namespace
{
// The unit of each parameter whose value is in one, by its ID without the track number. Values shown
// as percentages are fractions (0 to 1), so they carry no unit.
struct ParameterUnit
{
    const char* idStem;
    const char* unit;
};

constexpr ParameterUnit kUnits[] = {
    { "masterVolume", "units:db" },
    { "level", "units:db" },
    { "eq1Gain", "units:db" },
    { "eq2Gain", "units:db" },
    { "masterEq1Gain", "units:db" },
    { "masterEq2Gain", "units:db" },
    { "pitch", "units:semitone12TET" },
    { "formant", "units:semitone12TET" },
    { "lpCutoff", "units:hz" },
    { "hpCutoff", "units:hz" },
    { "dlyHp", "units:hz" },
    { "dlyLp", "units:hz" },
    { "rvbHp", "units:hz" },
    { "rvbLp", "units:hz" },
    { "eqHp", "units:hz" },
    { "eqLp", "units:hz" },
    { "eq1Freq", "units:hz" },
    { "eq2Freq", "units:hz" },
    { "masterEqHp", "units:hz" },
    { "masterEqLp", "units:hz" },
    { "masterEq1Freq", "units:hz" },
    { "masterEq2Freq", "units:hz" },
    { "dlyTime", "units:ms" },
    { "rvbPre", "units:ms" },
};

// The prefixes the descriptions use; the framework's header declares them.
constexpr const char* kPrefixes[] = { "atom:", "lv2:", "pprop:", "rdf:", "rdfs:", "units:" };

const char* unitOf (const juce::String& id)
{
    const auto stem = id.trimCharactersAtEnd ("0123456789");
    for (const auto& u : kUnits)
        if (stem == u.idStem)
            return u.unit;
    return nullptr;
}

// The shortest decimal that reads back as the same float, always with a point or an exponent so that
// Turtle reads it as a real number.
juce::String realNumber (float value)
{
    char text[32];
    const auto end = std::to_chars (text, text + sizeof (text), value).ptr;
    std::string s (text, end);
    if (s.find_first_of (".e") == std::string::npos)
        s += ".0";
    return s;
}

juce::String wholeNumber (float value) { return juce::String ((int) std::lround (value)); }

juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"").replace ("\n", "\\n").replace ("\r", "\\r") + "\"";
}

// A float range whose middle lies nearer the geometric than the arithmetic mean of its ends, as the
// frequency, time and Q ranges do: hosts lay such a control out logarithmically.
bool isLogarithmic (const juce::NormalisableRange<float>& range)
{
    if (range.start <= 0.0f || range.end <= range.start)
        return false;
    const double middle = range.convertFrom0to1 (0.5f);
    const double geometric = std::sqrt ((double) range.start * range.end);
    const double arithmetic = 0.5 * ((double) range.start + range.end);
    return std::abs (std::log (middle / geometric)) < std::abs (std::log (middle / arithmetic));
}

// The statements of one parameter's block, each "predicate object", in the order written.
juce::StringArray statementsOf (const juce::RangedAudioParameter& p)
{
    const auto& range = p.getNormalisableRange();
    const float defaultValue = p.convertFrom0to1 (p.getDefaultValue());
    const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&p);
    const bool isBool = dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr;
    const bool isInt = choice != nullptr || dynamic_cast<const juce::AudioParameterInt*> (&p) != nullptr;
    const auto number = isBool || isInt ? wholeNumber : realNumber;

    juce::StringArray s { "a lv2:Parameter",
                          "rdfs:label " + quoted (p.getName (1024)),
                          juce::String ("rdfs:range ") + (isBool  ? "atom:Bool"
                                                          : isInt ? "atom:Int"
                                                                  : "atom:Float"),
                          "lv2:default " + number (defaultValue),
                          "lv2:minimum " + number (range.start),
                          "lv2:maximum " + number (range.end) };

    if (const auto* unit = unitOf (p.getParameterID()))
        s.add (juce::String ("units:unit ") + unit);

    juce::StringArray properties;
    if (isBool)
        properties.add ("lv2:toggled");
    if (isInt)
        properties.add ("lv2:integer");
    if (choice != nullptr)
        properties.add ("lv2:enumeration");
    if (! isBool && ! isInt && isLogarithmic (range))
        properties.add ("pprop:logarithmic");
    if (! p.isAutomatable())
        properties.add ("pprop:notAutomatic");
    if (! properties.isEmpty())
        s.add ("lv2:portProperty " + properties.joinIntoString (" , "));

    if (choice != nullptr)
    {
        juce::StringArray points;
        for (int i = 0; i < choice->choices.size(); ++i)
            points.add ("[ rdfs:label " + quoted (choice->choices[i]) + " ; rdf:value " + juce::String (i) + " ]");
        s.add ("lv2:scalePoint " + points.joinIntoString (" , "));
    }
    return s;
}

juce::String joinBlock (const juce::StringArray& statements)
{
    juce::String block;
    for (int i = 0; i < statements.size(); ++i)
        block << "\t" << statements[i] << (i + 1 < statements.size() ? " ;\n" : " .\n");
    return block;
}

bool isStatementEnd (const juce::String& line) { return line.trimEnd().endsWith (" .") || line.trim() == "."; }
} // namespace

juce::String describeParameter (const juce::RangedAudioParameter& parameter)
{
    return joinBlock (statementsOf (parameter));
}

juce::Result rewriteParameters (juce::String& turtle, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    for (const auto* prefix : kPrefixes)
        if (! turtle.contains (juce::String ("@prefix ") + prefix))
            return juce::Result::fail (juce::String ("the description does not declare the prefix ") + prefix);

    std::map<juce::String, const juce::RangedAudioParameter*> byId;
    for (const auto* p : parameters)
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (p))
            byId[ranged->getParameterID()] = ranged;

    juce::StringArray lines;
    lines.addLines (turtle);
    juce::String out;
    std::set<juce::String> described;
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        const bool opensParameter = line.startsWith ("plug:") && i + 1 < lines.size() &&
                                    lines[i + 1].trim() == "a lv2:Parameter ;";
        if (! opensParameter)
        {
            out << line << "\n";
            continue;
        }

        const auto id = line.fromFirstOccurrenceOf ("plug:", false, false).trim();
        const auto found = byId.find (id);
        if (found == byId.end())
            return juce::Result::fail ("the description has a parameter the plug-in lacks: " + id);
        if (! described.insert (id).second)
            return juce::Result::fail ("the description lists a parameter twice: " + id);

        int last = i + 1;
        while (last < lines.size() && ! isStatementEnd (lines[last]))
            ++last;
        if (last == lines.size())
            return juce::Result::fail ("the description of " + id + " has no end");

        auto statements = statementsOf (*found->second);
        // Parameter groups the framework wrote stay with their parameters.
        for (int k = i + 1; k <= last; ++k)
            if (lines[k].trim().startsWith ("pg:group "))
                statements.insert (2, lines[k].trim().upToLastOccurrenceOf (" ", false, false));

        out << line << "\n" << joinBlock (statements);
        i = last;
    }

    for (const auto& [id, parameter] : byId)
        if (described.count (id) == 0)
            return juce::Result::fail ("the description lacks the parameter " + id);

    // Every line went out with a break after it; the last line had none (a final break reads as an
    // empty last line).
    turtle = out.dropLastCharacters (1);
    return juce::Result::ok();
}
} // namespace lv2description
