<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl_NL">
<context>
    <name>Screens</name>
    <message>
        <source>Press To Capture</source>
        <translation>Tik om een foto te maken</translation>
    </message>
    <message>
        <source>Choose the right clothes</source>
        <translation>Kies de juiste kleding</translation>
    </message>
    <message>
        <source>Fore Experiences </source>
        <translation>Om te passen</translation>
    </message>
    <message>
        <source>Deny</source>
        <translation>Weigeren</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>Toestaan</translation>
    </message>
    <message>
        <source>WebView permission requested</source>
        <translation>De webweergave vraagt om toestemming</translation>
    </message>
    <message>
        <source>WebView has requested permission &apos;%1&apos;</source>
        <translation>De webweergave vraagt toestemming voor ‘%1’</translation>
    </message>
    <message>
        <source>Your photo is in the </source>
        <translation>Je foto wordt</translation>
    </message>
    <message>
        <source>printing stage</source>
        <translation>nu afgedrukt</translation>
    </message>
    <message>
        <source>MALE</source>
        <translation>MAN</translation>
    </message>
    <message>
        <source>FEMALE</source>
        <translation>VROUW</translation>
    </message>
    <message>
        <source>Choose your gender</source>
        <translation>Kies je geslacht</translation>
    </message>
    <message>
        <source>Fore clothing use</source>
        <translation>Voor de kleding die je past</translation>
    </message>
</context>
</TS>
