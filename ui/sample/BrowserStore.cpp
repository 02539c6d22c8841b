#include "ui/sample/BrowserStore.h"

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
    const auto xml = juce::XmlDocument::parse (file());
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

    const auto target = file();
    if (! target.getParentDirectory().createDirectory())
        return false;
    juce::TemporaryFile temporary (target);
    return root.writeTo (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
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
