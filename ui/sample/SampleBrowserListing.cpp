/*
 * Opens the browser and runs its disk work on background jobs. Each job gets copies of what it
 * needs and a weak pointer to the browser, and hands its result to the message thread, where the
 * component's state is touched. Listings and folder checks also carry the generation they were
 * started with, which is compared before the result is applied, so a slow old answer can't replace
 * a newer one. The folder list and its online flags must change together, since a folder check is
 * accepted only if the sizes match.
 */
#include "ui/sample/SampleBrowser.h"
#include "samples/SampleBank.h"

// Opening the browser, and the background jobs that list its places and check its folders. A result is applied
// only while the browser exists and no newer request was made; no job is ever cancelled.

namespace
{
constexpr int kRevealRow = 6;        // an opening scrolls the current file onto the seventh visible row
constexpr int kRevealWaitMs = 10000; // the file manager's launcher returns as soon as it handed over
const juce::String kSeparator ("/");

// Splits the way from root down to folder into names: root /a/Samples and folder
// /a/Samples/Drums/Kicks give Drums and Kicks, and the root itself gives none. The folder must lie
// inside the root, because ".." parts would be kept; open ensures this through placeHolding.
juce::StringArray relativeCrumbs (const juce::File& folder, const juce::File& root)
{
    juce::StringArray parts;
    parts.addTokens (folder.getRelativePathFrom (root).replaceCharacter ('\\', '/'), kSeparator, "");
    parts.trim();
    parts.removeEmptyStrings();
    parts.removeString (".");
    return parts;
}
} // namespace

SampleBrowser::SampleBrowser()
{
    store.load();
    // Without this the component would not take the keyboard focus, and the Escape and arrow keys
    // would not reach keyPressed.
    setWantsKeyboardFocus (true);
}

SampleBrowser::~SampleBrowser()
{
    // A listing still in flight finds a newer generation, and then no browser at all.
    ++listGeneration;
}

juce::File SampleBrowser::factoryRoot()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Kelvo Presets")
        .getChildFile ("Factory Sounds");
}

juce::String SampleBrowser::placeName (int placeId) const
{
    switch (placeId)
    {
        case BrowserListing::factory:
            return "Factory";
        case BrowserListing::favorites:
            return "Favorites";
        case BrowserListing::userImports:
            return "User Imports";
        default:
            break;
    }
    // User folders are numbered from firstUserFolder upwards. An id outside the present list gives
    // an empty name.
    const int index = placeId - BrowserListing::firstUserFolder;
    if (index < 0 || index >= store.folders.size())
        return {};
    return juce::File (store.folders[index]).getFileName();
}

int SampleBrowser::placeHolding (const juce::String& path) const
{
    if (! BrowserListing::isAbsoluteForm (path))
        return -1;
    const juce::File file (path);
    if (file.isAChildOf (factoryRoot()))
        return BrowserListing::factory;
    // The first match in stored order wins, so with nested user folders the one listed earlier is
    // taken. Entries that aren't absolute are skipped before a File is made of them.
    for (int i = 0; i < store.folders.size(); ++i)
        if (store.folders[i].isNotEmpty() && BrowserListing::isAbsoluteForm (store.folders[i]) &&
            file.isAChildOf (juce::File (store.folders[i])))
            return BrowserListing::firstUserFolder + i;
    return -1;
}

void SampleBrowser::open (int track, const juce::String& trackNumber, const juce::String& trackTitle,
                          const juce::String& currentFile)
{
    setBounds (0, 0, 600, 520);
    number = trackNumber;
    title = trackTitle;
    // The path is brought to its full form, because the selection is later compared with row paths
    // as text. Anything not absolute counts as no file.
    selected = BrowserListing::isAbsoluteForm (currentFile) ? juce::File (currentFile).getFullPathName()
                                                            : juce::String();
    // Has to come before placeHolding and the online flags, both of which work from the stored
    // folder list.
    store.load();
    place = BrowserListing::factory;
    crumbs.clear();

    if (selected.isNotEmpty())
    {
        // A file outside the factory folder and the user folders is looked for under User Imports.
        const int holder = placeHolding (selected);
        if (holder < 0)
        {
            place = BrowserListing::userImports;
        }
        else
        {
            place = holder;
            const auto root = holder == BrowserListing::factory
                                  ? factoryRoot()
                                  : juce::File (store.folders[holder - BrowserListing::firstUserFolder]);
            crumbs = relativeCrumbs (juce::File (selected).getParentDirectory(), root);
        }
    }
    else if (track >= 0 && track <= 5)
    {
        // A track without a file opens inside its own kind's factory folder.
        crumbs.add (SampleBank::factoryFolder (track).getFileName());
    }

    scroll = 0;
    // Makes the next accepted listing scroll to the selected file. Listings after that one keep
    // their own scroll position.
    revealPending = true;
    // Folders count as present until the check answers. The length matters too, as checkPlaces
    // compares it with its result.
    online.assign ((size_t) store.folders.size(), true);
    // Has to precede checkPlaces, which reads the counter without raising it; checks from an
    // earlier opening are then out of date.
    ++placesGeneration;
    checkPlaces();

    requestList();
    setVisible (true);
    toFront (false);
    // JUCE expects a component to be on screen when it grabs the focus, so this follows setVisible
    // and is skipped if a parent is hidden.
    if (isShowing())
        grabKeyboardFocus();
}

void SampleBrowser::requestList()
{
    // With requests 4 and 5 both running, the result of 4 is dropped whether it finishes first or
    // last, because the counter already stands at 5.
    const int generation = ++listGeneration;
    loading = true;
    // With no rows while loading, presses and arrow keys find nothing of the old list to act on.
    rows.clear();
    repaint();

    BrowserListing::Request request;
    request.place = place;
    // The root is set for Factory and for user folders stored as absolute paths; for the other
    // places it keeps its default.
    const int folderIndex = place - BrowserListing::firstUserFolder;
    if (place == BrowserListing::factory)
        request.root = factoryRoot();
    else if (folderIndex >= 0 && folderIndex < store.folders.size() &&
             BrowserListing::isAbsoluteForm (store.folders[folderIndex]))
        request.root = juce::File (store.folders[folderIndex]);
    request.crumbs = crumbs;
    if (place == BrowserListing::favorites)
        request.paths = store.favorites;

    // Becomes null when the browser is deleted. The job just carries it along, and it is looked at
    // on the message thread, where components are deleted.
    juce::Component::SafePointer<SampleBrowser> browser (this);
    launchJob (
        [browser, generation, request]
        {
            // Runs on the job with the copied request alone. The shared pointer lets the result
            // pass through copyable callbacks without the rows being copied again.
            auto result = std::make_shared<BrowserListing::Result> (BrowserListing::list (request));
            juce::MessageManager::callAsync (
                [browser, generation, result]
                {
                    auto* b = browser.getComponent();
                    if (b == nullptr || generation != b->listGeneration.load())
                        return;
                    b->rows = std::move (result->rows);
                    b->offline = result->offline;
                    b->loading = false;
                    // The new list may be shorter than the old scroll position allows: with 15
                    // rows anything above 2 is brought back to 2.
                    b->scroll = juce::jlimit (0, b->maxScroll(), b->scroll);
                    if (b->revealPending)
                    {
                        // Cleared before the search, so a file that isn't in the list uses up the
                        // reveal as well.
                        b->revealPending = false;
                        for (size_t i = 0; i < b->rows.size(); ++i)
                        {
                            if (b->rows[i].path.equalsIgnoreCase (b->selected))
                            {
                                const int index = (int) i;
                                // Row 10 gives scroll 4 and so lands on the seventh line. Row 3
                                // stays at scroll 0, and row 18 of 20 is held at the last full
                                // page, 7.
                                b->scroll = index < kRevealRow ? 0 : juce::jmin (index - kRevealRow, b->maxScroll());
                                break;
                            }
                        }
                    }
                    b->repaint();
                });
        });
}

void SampleBrowser::checkPlaces()
{
    const int generation = placesGeneration;
    // Copied here, so the job doesn't read the store while the user adds or removes folders.
    const auto folders = store.folders;
    juce::Component::SafePointer<SampleBrowser> browser (this);
    launchJob (
        [browser, generation, folders]
        {
            auto exists = std::make_shared<std::vector<bool>> (BrowserListing::checkFolders (folders));
            juce::MessageManager::callAsync (
                [browser, generation, exists]
                {
                    auto* b = browser.getComponent();
                    // A folder added or removed meanwhile makes the flags stale.
                    if (b == nullptr || generation != b->placesGeneration || exists->size() != b->online.size())
                        return;
                    b->online = *exists;
                    b->repaint();
                });
        });
}

void SampleBrowser::addFolderPath (const juce::String& path)
{
    if (! store.folders.contains (path))
    {
        store.folders.add (path);
        // Keeps the flags as long as the folder list, with the new folder taken as present. The
        // changed length also makes a check still in flight drop its answer.
        online.push_back (true);
        store.save();
    }
    // Looked up after the add, so a new folder and one already listed are both found and opened at
    // their root.
    place = BrowserListing::firstUserFolder + store.folders.indexOf (path);
    crumbs.clear();
    scroll = 0;
    requestList();
}

void SampleBrowser::addFolder()
{
    // Kept in a member because launchAsync returns at once, and the chooser must live until its
    // dialog is answered.
    chooser = std::make_unique<juce::FileChooser> ("Add a folder of samples",
                                                   juce::File::getSpecialLocation (juce::File::userMusicDirectory), "");
    juce::Component::SafePointer<SampleBrowser> browser (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [browser] (const juce::FileChooser& c)
                          {
                              const auto folder = c.getResult();
                              // Cancelling gives an empty File. The browser may also have been
                              // deleted while the dialog was open.
                              if (browser == nullptr || folder == juce::File())
                                  return;
                              browser->addFolderPath (folder.getFullPathName());
                          });
}

bool SampleBrowser::isInterestedInFileDrag (const juce::StringArray& files) { return isVisible() && ! files.isEmpty(); }

void SampleBrowser::filesDropped (const juce::StringArray& files, int, int)
{
    // Whether a dropped path is a folder is a question for the disk, so it is asked on a job too.
    juce::Component::SafePointer<SampleBrowser> browser (this);
    launchJob (
        [browser, files]
        {
            auto folders = std::make_shared<juce::StringArray>();
            auto others = std::make_shared<juce::StringArray>();
            // Each path goes to one of the two lists. The absolute-path test comes first, so a
            // relative path counts as a file without a File being built from it.
            for (const auto& path : files)
                (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory() ? *folders : *others).add (path);
            juce::MessageManager::callAsync (
                [browser, folders, others]
                {
                    if (browser == nullptr)
                        return;
                    // Each folder is opened in turn, so the last one stays open; the listings
                    // started for those before it are overtaken by its request.
                    for (const auto& folder : *folders)
                        browser->addFolderPath (folder);
                    if (! others->isEmpty() && browser->onFilesDropped)
                        browser->onFilesDropped (*others);
                });
        });
}

void SampleBrowser::reveal (const juce::String& path)
{
    // The path goes to the launcher as one argument of its own: no shell ever reads it, so quotes, "$(...)"
    // or backticks in a folder's name stay part of the name.
    auto command = revealProgram;
    // The job has its own copy of the command and doesn't use the browser, so it can finish after
    // the browser is gone.
    launchJob (
        [command, path]
        {
            const juce::File file (path);
            // A path that is itself a folder is shown directly; for a file, or one that has since
            // gone, its parent is taken.
            const auto folder = file.isDirectory() ? file : file.getParentDirectory();
            // No program set, or a folder that no longer exists, ends the job quietly.
            if (command.isEmpty() || ! folder.isDirectory())
                return;
            auto arguments = command;
            arguments.add (folder.getFullPathName());
            juce::ChildProcess launcher;
            // The flag 0 means that none of the program's output is captured. The wait holds up
            // this job, not the interface, and ends after kRevealWaitMs at the latest.
            if (launcher.start (arguments, 0))
                launcher.waitForProcessToFinish (kRevealWaitMs);
        });
}
