<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Screens</name>
    <message>
        <source>Press To Capture</source>
        <translation>Tippen für ein Foto</translation>
    </message>
    <message>
        <source>Choose the right clothes</source>
        <translation>Wähle das passende Outfit</translation>
    </message>
    <message>
        <source>Fore Experiences </source>
        <translation>Zum Anprobieren</translation>
    </message>
    <message>
        <source>Deny</source>
        <translation>Ablehnen</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>Erlauben</translation>
    </message>
    <message>
        <source>WebView permission requested</source>
        <translation>Die Webansicht bittet um eine Berechtigung</translation>
    </message>
    <message>
        <source>WebView has requested permission &apos;%1&apos;</source>
        <translation>Die Webansicht bittet um die Berechtigung „%1“</translation>
    </message>
    <message>
        <source>Your photo is in the </source>
        <translation>Dein Foto wird</translation>
    </message>
    <message>
        <source>printing stage</source>
        <translation>gerade gedruckt</translation>
    </message>
    <message>
        <source>MALE</source>
        <translation>MANN</translation>
    </message>
    <message>
        <source>FEMALE</source>
        <translation>FRAU</translation>
    </message>
    <message>
        <source>Choose your gender</source>
        <translation>Wähle dein Geschlecht</translation>
    </message>
    <message>
        <source>Fore clothing use</source>
        <translation>Für die passende Kleidung</translation>
    </message>
</context>
</TS>
