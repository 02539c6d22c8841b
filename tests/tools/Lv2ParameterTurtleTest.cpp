/*
 * Compares the LV2 description that hosts read with the parameters of a live processor: labels,
 * ranges, defaults, units, properties and list entries. Two tests pass the framework's excerpt
 * through rewriteParameters with the matching parameter list, then hand the text to LilvReader,
 * which writes it out as a bundle and answers questions about its statements. Two more compare
 * text alone, for what a rewrite must keep and what it must refuse. The last builds the
 * description from describeParameter, for the whole layout.
 */
#include <lilv/lilv.h>
#include <functional>
#include <map>

#include "support/BuildPaths.h"
#include "support/ProcessorFixture.h"
#include "support/Sandbox.h"
#include "tools/lv2-description/Lv2ParameterTurtle.h"

namespace
{
// A parameter's URI is this URI, a colon and the parameter ID. LilvReader's manifest spells the
// same URI out; if the two differ, loading the plug-in's resource finds no description.
constexpr const char* kPluginUri = "https://kelvo.audio/plugins/kelvo";
constexpr const char* kLv2 = "http://lv2plug.in/ns/lv2core#";
constexpr const char* kAtom = "http://lv2plug.in/ns/ext/atom#";
constexpr const char* kUnits = "http://lv2plug.in/ns/extensions/units#";
constexpr const char* kPortProps = "http://lv2plug.in/ns/ext/port-props#";
constexpr const char* kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr const char* kRdfs = "http://www.w3.org/2000/01/rdf-schema#";

// dsp.ttl as the framework writes it, cut down to a few parameters of each kind.
juce::String frameworkDescription()
{
    return kelvotest::sourceFolder().getChildFile ("tests/tools/FrameworkLv2Description.ttl").loadFileAsString();
}

// Reads a description through lilv, the library LV2 hosts (Ardour, jalv) read plug-in bundles with.
class LilvReader
{
public:
    // Writes the manifest and the description into a fresh bundle folder, then loads them in two
    // stages as a host does. `loaded` tells whether the second stage read a file, so a test can
    // stop there instead of failing on each missing statement.
    explicit LilvReader (const juce::String& dspTurtle)
    {
        // The folder has the same name for each reader, so what an earlier one wrote is deleted
        // first.
        const auto bundle = kelvotest::Sandbox::home().getChildFile ("Kelvo.lv2");
        bundle.deleteRecursively();
        bundle.createDirectory();
        bundle.getChildFile ("manifest.ttl")
            .replaceWithText ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                              "<https://kelvo.audio/plugins/kelvo> a lv2:Plugin ;\n"
                              "\tlv2:binary <libKelvo.so> ;\n\trdfs:seeAlso <dsp.ttl> .\n");
        bundle.getChildFile ("dsp.ttl").replaceWithText (dspTurtle);

        world = lilv_world_new();
        // Lilv expects a bundle URI to end with a slash, as names inside the bundle are resolved
        // against it.
        auto* bundleUri = lilv_new_file_uri (world, nullptr, (bundle.getFullPathName() + "/").toRawUTF8());
        lilv_world_load_bundle (world, bundleUri);
        lilv_node_free (bundleUri);
        auto* plugin = lilv_new_uri (world, kPluginUri);
        // Loading the bundle reads only manifest.ttl. This call follows the manifest's
        // rdfs:seeAlso to dsp.ttl and returns how many files it read; without it no parameter
        // statement would be in the world.
        loaded = lilv_world_load_resource (world, plugin) > 0;
        lilv_node_free (plugin);
    }

    ~LilvReader()
    {
        // The nodes were made in this world, so they are freed before it.
        for (auto* n : nodes)
            lilv_node_free (n);
        lilv_world_free (world);
    }

    bool loaded = false;

    const LilvNode* uri (const juce::String& text) { return keep (lilv_new_uri (world, text.toRawUTF8())); }
    const LilvNode* parameter (const juce::String& id) { return uri (juce::String (kPluginUri) + ":" + id); }

    // The one object of a statement, or null.
    const LilvNode* get (const LilvNode* subject, const juce::String& predicate)
    {
        // The null object is the wildcard: with subject and predicate given, lilv looks up the
        // object. The caller has to free the node it returns, which is why it goes through keep().
        return keep (lilv_world_get (world, subject, uri (predicate), nullptr));
    }

    // Asks for one exact statement. A parameter can have several portProperty statements, of which
    // get() would return only one.
    bool has (const LilvNode* subject, const juce::String& predicate, const juce::String& object)
    {
        return lilv_world_ask (world, subject, uri (predicate), uri (object));
    }

    // Each scale point of a parameter: value -> label.
    std::map<float, juce::String> scalePoints (const LilvNode* subject)
    {
        // A scale point is a node of its own, linked from the parameter, with its number under
        // rdf:value and its text under rdfs:label. A point lacking either is left out, so a
        // comparison with the expected entries fails on the gap.
        std::map<float, juce::String> points;
        auto* found = lilv_world_find_nodes (world, subject, uri (juce::String (kLv2) + "scalePoint"), nullptr);
        LILV_FOREACH (nodes, i, found)
        {
            const auto* point = lilv_nodes_get (found, i);
            const auto* value = get (point, juce::String (kRdf) + "value");
            const auto* label = get (point, juce::String (kRdfs) + "label");
            if (value != nullptr && label != nullptr)
                points[lilv_node_as_float (value)] = lilv_node_as_string (label);
        }
        // The points are borrowed from this collection, so it is freed only after the loop. The
        // labels have been copied into juce::String by then.
        lilv_nodes_free (found);
        return points;
    }

private:
    // Takes over a new node until the reader is destroyed: callers may use the pointer as long as
    // the reader lives and must not free it. Null, lilv's answer when nothing matches, passes
    // through and is not stored.
    const LilvNode* keep (LilvNode* node)
    {
        if (node != nullptr)
            nodes.push_back (node);
        return node;
    }

    LilvWorld* world = nullptr;
    std::vector<LilvNode*> nodes;
};

class Lv2ParameterTurtle : public kelvotest::ProcessorTest
{
protected:
    const juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor->parameters.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // The parameters whose blocks the framework excerpt holds.
    juce::Array<juce::AudioProcessorParameter*> excerptParameters()
    {
        juce::Array<juce::AudioProcessorParameter*> list;
        for (const auto* id : kExcerptIds)
            list.add (processor->parameters.getParameter (id));
        return list;
    }

    // Every parameter's range type, default and range read back as the plug-in has them.
    void expectSameValues (LilvReader& reader, const juce::RangedAudioParameter& p)
    {
        // An ASSERT in here ends only this function, not the calling test, so a loop over many
        // parameters goes on to the next one after a failure.
        const auto id = p.getParameterID();
        const auto* subject = reader.parameter (id);
        const auto* label = reader.get (subject, juce::String (kRdfs) + "label");
        ASSERT_NE (label, nullptr) << id;
        // The length given to getName is far above any label's, so that the name is not shortened
        // before the comparison.
        EXPECT_EQ (juce::String (lilv_node_as_string (label)), p.getName (1024));

        // The three are checked for null together before they are read as numbers. The description
        // holds real values while getDefaultValue() runs from 0 to 1, hence the conversion of the
        // default below.
        const auto* def = reader.get (subject, juce::String (kLv2) + "default");
        const auto* min = reader.get (subject, juce::String (kLv2) + "minimum");
        const auto* max = reader.get (subject, juce::String (kLv2) + "maximum");
        ASSERT_TRUE (def != nullptr && min != nullptr && max != nullptr) << id;
        // The values `kelvo-host params` lists.
        EXPECT_EQ (lilv_node_as_float (def), p.convertFrom0to1 (p.getDefaultValue())) << id;
        EXPECT_EQ (lilv_node_as_float (min), p.getNormalisableRange().start) << id;
        EXPECT_EQ (lilv_node_as_float (max), p.getNormalisableRange().end) << id;

        // A choice's values are its item numbers, so its range type is atom:Int. Whatever is
        // neither a switch nor a choice is expected as atom:Float.
        const char* type = dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr     ? "Bool"
                           : dynamic_cast<const juce::AudioParameterChoice*> (&p) != nullptr ? "Int"
                                                                                             : "Float";
        EXPECT_TRUE (reader.has (subject, juce::String (kRdfs) + "range", juce::String (kAtom) + type))
            << id << " " << type;
    }

    // These IDs must match the parameter blocks of the excerpt one for one: rewriteParameters
    // refuses a list with a parameter too many or too few.
    static constexpr const char* kExcerptIds[] = { "masterVolume", "instrumentType", "lpCutoff0", "level0",  "mute0",
                                                   "decay0",       "dlySync0",       "dlyDiv0",   "trkPan0", "eq1Q0" };
};

// Returns the lines of a description without its parameter blocks, so that two descriptions can be
// compared on everything else, blank lines and order included.
juce::StringArray linesOutsideParameters (const juce::String& turtle)
{
    juce::StringArray lines, kept;
    lines.addLines (turtle);
    for (int i = 0; i < lines.size(); ++i)
    {
        // Both lines are needed to recognise a block. A line that starts with plug: but is not
        // followed by the parameter type is kept.
        if (lines[i].startsWith ("plug:") && i + 1 < lines.size() && lines[i + 1].trim() == "a lv2:Parameter ;")
        {
            // Stops on the line that closes the block, the first one ending in a space and a full
            // stop; the for loop's own ++i then steps past it. Each block passed in must have such
            // a line.
            while (! lines[i].trimEnd().endsWith (" ."))
                ++i;
            continue;
        }
        kept.add (lines[i]);
    }
    return kept;
}
} // namespace

TEST_F (Lv2ParameterTurtle, HostsReadEachParametersKindRangeAndUnit)
{
    auto turtle = frameworkDescription();
    // An excerpt that cannot be read comes back as an empty string, so this tells a missing file
    // from a failing rewrite.
    ASSERT_TRUE (turtle.contains ("plug:dlyDiv0"));
    ASSERT_TRUE (lv2description::rewriteParameters (turtle, excerptParameters()).wasOk());

    LilvReader reader (turtle);
    ASSERT_TRUE (reader.loaded);
    for (const auto* id : kExcerptIds)
        expectSameValues (reader, param (id));

    // Each row lists properties that must be there and properties that must not; one named in
    // neither list is not checked.
    const struct
    {
        const char* id;
        const char* unit; // "" for none
        std::vector<const char*> properties;
        std::vector<const char*> absent;
    } cases[] = {
        { "masterVolume", "db", {}, { "lv2#toggled", "lv2#integer", "port-props#logarithmic" } },
        { "level0", "db", {}, { "port-props#notAutomatic" } },
        { "lpCutoff0", "hz", { "port-props#logarithmic" }, {} },
        { "eq1Q0", "", { "port-props#logarithmic" }, {} },
        { "decay0", "", {}, { "port-props#logarithmic", "lv2#enumeration" } },
        { "mute0", "", { "lv2#toggled" }, { "lv2#enumeration", "port-props#notAutomatic" } },
        { "dlySync0", "", { "lv2#toggled", "port-props#notAutomatic" }, { "lv2#enumeration" } },
        { "instrumentType", "", { "lv2#integer", "lv2#enumeration" }, { "lv2#toggled" } },
        { "trkPan0", "", { "port-props#notAutomatic" }, {} },
    };
    // Expands the table's short names: "lv2#toggled" gives kLv2 followed by "toggled", and
    // anything without the lv2# start, such as "port-props#logarithmic", gives kPortProps followed
    // by the part after the #.
    const auto propertyUri = [] (const char* shortName)
    {
        const juce::String s (shortName);
        return (s.startsWith ("lv2#") ? juce::String (kLv2) : juce::String (kPortProps)) +
               s.fromFirstOccurrenceOf ("#", false, false);
    };
    for (const auto& c : cases)
    {
        const auto* subject = reader.parameter (c.id);
        const auto* unit = reader.get (subject, juce::String (kUnits) + "unit");
        // A parameter without a unit must have no unit statement at all, so the lookup has to give
        // null.
        if (*c.unit == 0)
            EXPECT_EQ (unit, nullptr) << c.id;
        else
            EXPECT_TRUE (unit != nullptr && juce::String (lilv_node_as_uri (unit)) == juce::String (kUnits) + c.unit)
                << c.id;
        for (const auto* p : c.properties)
            EXPECT_TRUE (reader.has (subject, juce::String (kLv2) + "portProperty", propertyUri (p)))
                << c.id << " " << p;
        for (const auto* p : c.absent)
            EXPECT_FALSE (reader.has (subject, juce::String (kLv2) + "portProperty", propertyUri (p)))
                << c.id << " " << p;
    }
    // The framework gives a default of 1 to decay and of 4 (the dotted eighth) to the delay division.
    EXPECT_EQ (lilv_node_as_float (reader.get (reader.parameter ("decay0"), juce::String (kLv2) + "default")), 1.0f);
}

TEST_F (Lv2ParameterTurtle, ListEntriesCarryTheParametersOwnValues)
{
    // The framework values list entries from 0 to 1 while the parameter runs over its item numbers, so
    // a host's list would set the division "1/4." as 0.125, which the plug-in reads as "1/2".
    auto turtle = frameworkDescription();
    ASSERT_TRUE (lv2description::rewriteParameters (turtle, excerptParameters()).wasOk());
    LilvReader reader (turtle);

    for (const auto* id : { "instrumentType", "dlyDiv0" })
    {
        const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&param (id));
        ASSERT_NE (choice, nullptr);
        std::map<float, juce::String> expected;
        for (int i = 0; i < choice->choices.size(); ++i)
            expected[(float) i] = choice->choices[i];
        // Maps are equal only if they have the same size and the same pairs, so an extra, missing
        // or shifted entry fails. The keys are small whole numbers, exact as floats, and need no
        // tolerance.
        EXPECT_EQ (reader.scalePoints (reader.parameter (id)), expected) << id;
    }
    // Items count from 0, so 4 is the fifth choice.
    EXPECT_EQ (reader.scalePoints (reader.parameter ("dlyDiv0"))[4.0f], "1/8.");
    // Switches are switches, not two-entry lists.
    EXPECT_TRUE (reader.scalePoints (reader.parameter ("mute0")).empty());
}

TEST_F (Lv2ParameterTurtle, EverythingButTheParametersIsKept)
{
    const auto original = frameworkDescription();
    auto once = original;
    ASSERT_TRUE (lv2description::rewriteParameters (once, excerptParameters()).wasOk());
    // Without this check the comparisons below would also hold for a rewrite that did nothing.
    EXPECT_NE (once, original);
    EXPECT_EQ (linesOutsideParameters (once), linesOutsideParameters (original));
    // Splitting into lines loses whether the text ended with a newline, so the end is compared on
    // its own.
    EXPECT_TRUE (once.endsWith (".\n") == original.endsWith (".\n"));

    // A second pass (a bundle rewritten again) changes nothing.
    auto twice = once;
    ASSERT_TRUE (lv2description::rewriteParameters (twice, excerptParameters()).wasOk());
    EXPECT_EQ (twice, once);
}

TEST_F (Lv2ParameterTurtle, PluginAndDescriptionMustListTheSameParameters)
{
    const auto original = frameworkDescription();
    // Each case starts from a list and a text that match and changes one or both; `message` is the
    // part of the error that must name the problem.
    const struct
    {
        const char* name;
        std::function<void (juce::Array<juce::AudioProcessorParameter*>&, juce::String&)> change;
        const char* message;
    } cases[] = {
        { "a parameter without a block",
          [this] (auto& list, auto&) { list.add (processor->parameters.getParameter ("decay1")); },
          "lacks the parameter decay1" },
        { "a block without a parameter",
          [this] (auto& list, auto&) { list.removeFirstMatchingValue (processor->parameters.getParameter ("eq1Q0")); },
          "has a parameter the plug-in lacks: eq1Q0" },
        { "a block twice",
          [] (auto&, auto& text) { text += "\nplug:level0\n\ta lv2:Parameter ;\n\trdfs:label \"x\" .\n"; },
          "lists a parameter twice: level0" },
        { "an unfinished block",
          [this] (auto& list, auto& text)
          {
              // The parameter joins the list as well, so the missing end is the only mismatch left
              // to report.
              list.add (processor->parameters.getParameter ("level1"));
              text += "\nplug:level1\n\ta lv2:Parameter ;\n\trdfs:label \"x\" ;\n";
          },
          "level1 has no end" },
        { "no unit prefix", [] (auto&, auto& text) { text = text.replace ("@prefix units:", "@prefix unit:"); },
          "does not declare the prefix units:" },
    };
    for (const auto& c : cases)
    {
        auto list = excerptParameters();
        auto text = original;
        c.change (list, text);
        // Copied after the change and before the call: a refused rewrite must leave the text as it
        // was passed in.
        const auto before = text;
        const auto result = lv2description::rewriteParameters (text, list);
        EXPECT_TRUE (result.failed()) << c.name;
        EXPECT_TRUE (result.getErrorMessage().contains (c.message)) << c.name << ": " << result.getErrorMessage();
        EXPECT_EQ (text, before) << c.name;
    }
}

TEST_F (Lv2ParameterTurtle, EveryParameterOfTheLayoutReadsBackAsItIs)
{
    const auto original = frameworkDescription();
    // Keeps the head of the excerpt up to masterVolume, and further down its tail from the
    // plug-in's own statement on. What lay between is replaced by one block for each parameter of
    // the layout.
    auto turtle = original.upToFirstOccurrenceOf ("plug:masterVolume", false, false);
    for (auto* p : processor->getParameters())
    {
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (p);
        ASSERT_NE (ranged, nullptr);
        turtle << "plug:" << ranged->getParameterID() << "\n" << lv2description::describeParameter (*ranged) << "\n";
    }
    LilvReader reader (turtle + original.fromFirstOccurrenceOf ("<https://kelvo.audio/plugins/kelvo>", true, false));
    ASSERT_TRUE (reader.loaded);
    // Pins the size of the layout: adding or removing a parameter means changing this number too.
    ASSERT_EQ (processor->getParameters().size(), 464);
    // The first loop has asserted that each parameter is a RangedAudioParameter, so the cast does
    // not give null here.
    for (auto* p : processor->getParameters())
        expectSameValues (reader, *dynamic_cast<const juce::RangedAudioParameter*> (p));
}
