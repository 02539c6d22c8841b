#include "ui/sample/BrowserStore.h"
#include "platform/ReplacingFile.h"
#include "platform/SafeFiles.h"
#include "platform/SafeXml.h"

juce::File BrowserStore::file()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Kelvo")
        .getChildFile ("browser.xml");
}

void BrowserStore::load()
{
    folders.clear();
    favorites.clear();
    recents.clear();
    // Only a regular file of sensible size is read, and only as much XML as Kelvo's own files hold: anything else
    // reads as empty lists and stays on disk as it is until the next change is saved.
    juce::String text, ignored;
    if (! platform::readWholeTextFile (file(), text))
        return;
    const auto xml = platform::parseXml (text, ignored);
    if (xml == nullptr)
        return;
    for (auto* child : xml->getChildIterator())
    {
        const auto path = child->getStringAttribute ("path");
        if (path.isEmpty())
            continue;
        const auto& tag = child->getTagName();
        auto* list = tag.equalsIgnoreCase ("Folder")     ? &folders
                     : tag.equalsIgnoreCase ("Favorite") ? &favorites
                     : tag.equalsIgnoreCase ("Recent")   ? &recents
                                                         : nullptr;
        if (list != nullptr && ! list->contains (path))
            list->add (path);
    }
}

bool BrowserStore::save() const
{
    juce::XmlElement root ("SampleBrowser");
    for (const auto& [tag, list] : { std::pair<const char*, const juce::StringArray*> { "Folder", &folders },
                                     { "Favorite", &favorites },
                                     { "Recent", &recents } })
        for (const auto& path : *list)
            root.createNewChildElement (tag)->setAttribute ("path", path);

    // Written beside the file and moved over it, so another window reading it sees the old lists or the new.
    juce::MemoryOutputStream text;
    root.writeTo (text);
    juce::String ignored;
    return platform::replaceFileWith (file(), text.getData(), text.getDataSize(), ignored) ==
           platform::ReplacingFile::Status::committed;
}

void BrowserStore::toggleFavorite (const juce::String& path)
{
    if (favorites.contains (path))
        favorites.removeString (path);
    else
        favorites.add (path);
    save();
}

void BrowserStore::addRecent (const juce::String& path)
{
    recents.removeString (path);
    recents.insert (0, path);
    while (recents.size() > kMaxRecents)
        recents.remove (kMaxRecents);
    save();
}
