// The five Models that ship inside the application, as plain data. The
// build turns them into archived Commands (see MakeBuiltInModels.cpp).
#pragma once

#include <vector>

struct BuiltInFieldSpec {
  const char* Name;
  const char* Value;
  const char* Description;  // null when the Field has no UserData
};

struct BuiltInModelSpec {
  const char* Name;
  const char* Version;  // the datestamp written into "Original Model"
  const char* Description;
  const char* Trigger;
  const char* Template;
  std::vector<BuiltInFieldSpec> Fields;  // in archive order
};

// The destination-directory hint shared by the two wget Models.
inline constexpr const char* kDestDirDescription =
    "This destination directory should exist, otherwise the Command will fail since there is "
    "nowhere to put the files.";

// In the order the Model list shows them.
inline const std::vector<BuiltInModelSpec> kBuiltInModels = {
    {"Alert",
     "Sat Feb 17 17:20:21 2018",
     "Pops up an alert box with your message.  Set the Trigger string to be the name of some "
     "other command and this one will run when that one has finished successfully.",
     "",
     R"~(alert --info "Message Text")~",
     {{"Message Text", "Insert your message here.", nullptr}}},

    {"Copy a Web Site",
     "Sat Feb 17 17:20:22 2018",
     "Copies web pages and associated files from an HTTP (web) server.  You specify a staring "
     "web page and it will copy all the web pages and linked-to files it finds that are "
     "mentioned on the web pages it has run across.  Only downloads if the server has a newer "
     "version of the file.",
     "",
     R"~(cd ; cd "DestDir" ; wget --verbose --timeout=300 --tries=3 --wait=0.1 --waitretry=60 )~"
     R"~(--progress=bar --timestamping --server-response --passive-ftp --glob=on --recursive )~"
     R"~(--level=0 --convert-links "URL" ; SavedExitCode=$? ; echo -n "Any files downloaded )~"
     R"~(will be in destination directory: " ; pwd ; exit $SavedExitCode)~",
     {{"DestDir", "/boot/home/", kDestDirDescription},
      {"URL", "http://anonymous:password@www.example.com/pub/index.html", nullptr}}},

    {"Download File(s)",
     "Sat Feb 17 17:20:22 2018",
     "Download a file from an FTP or HTTP (web) server.  Can use wildcards with FTP downloads "
     "(like \"*.txt\") to specify multiple files.  Only downloads if the server has a newer "
     "version of the file.",
     "",
     R"~(cd ; cd "DestDir" ; wget --verbose --timeout=300 --tries=3 --wait=0.1 --waitretry=60 )~"
     R"~(--progress=bar --timestamping --server-response --no-directories --passive-ftp )~"
     R"~(--glob=on "URL" ; SavedExitCode=$? ; echo -n "Any files downloaded will be in )~"
     R"~(destination directory: " ; pwd ; exit $SavedExitCode)~",
     {{"DestDir", "/boot/home/", kDestDirDescription},
      {"URL", "ftp://anonymous:password@ftp.example.com/pub/*",
       "Since this uses wget, the URL can be for FTP or HTTP servers.  FTP ones also let you "
       "use wildcards like * and ? to pick multiple files."}}},

    {"List Subdirectories",
     "Sat Feb 17 17:20:23 2018",
     "Lists all the contents of the given directory, including subdirectories and their "
     "contents too.  You may wish to chain this to the end of a successful download, so you "
     "can see what you have received.",
     "",
     R"~(cd ; cd "Directory" ; ExitCode=$? ; if [[ $ExitCode != 0 ]] ; then exit $ExitCode ; )~"
     R"~(fi ; unalias ls 2> /dev/null ; echo -n -e "\nListing of directory and subdirectories )~"
     R"~(starting at " ; ls -Rla "$PWD")~",
     {{"Directory", "/boot/home/config/settings/", nullptr}}},

    {"Play Sound",
     "Sat Feb 17 17:20:23 2018",
     "Plays a single sound file, once.\n\nThe sample "
     "/boot/system/lib/python2.7/test/audiodata/pluck-pcm16.wav seems to be the only sound "
     "file in a default Haiku install, as of 2015.\n\nUnfortunately the command line options "
     "which work in BeOS aren't recognised by the Haiku MediaPlayer, so you'll have to set the "
     "preferences manually to close when finished playing.  And it closes too early at that, "
     "so you sometimes don't hear the end of the sound.",
     "* * * * 00,15,30,45",
     R"~(MediaPlayer -loop off -closeWhenDone on -autoPlay on "Path")~",
     {{"Path", "/boot/system/lib/python2.7/test/audiodata/pluck-pcm16.wav", nullptr}}},
};
