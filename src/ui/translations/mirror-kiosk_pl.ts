<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>Screens</name>
    <message>
        <source>Press To Capture</source>
        <translation>Dotknij, aby zrobić zdjęcie</translation>
    </message>
    <message>
        <source>Choose the right clothes</source>
        <translation>Wybierz odpowiedni strój</translation>
    </message>
    <message>
        <source>Fore Experiences </source>
        <translation>Do przymierzenia</translation>
    </message>
    <message>
        <source>Deny</source>
        <translation>Odmów</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>Zezwól</translation>
    </message>
    <message>
        <source>WebView permission requested</source>
        <translation>Widok strony prosi o uprawnienie</translation>
    </message>
    <message>
        <source>WebView has requested permission &apos;%1&apos;</source>
        <translation>Widok strony prosi o uprawnienie „%1”</translation>
    </message>
    <message>
        <source>Your photo is in the </source>
        <translation>Twoje zdjęcie jest na</translation>
    </message>
    <message>
        <source>printing stage</source>
        <translation>etapie drukowania</translation>
    </message>
    <message>
        <source>MALE</source>
        <translation>MĘŻCZYZNA</translation>
    </message>
    <message>
        <source>FEMALE</source>
        <translation>KOBIETA</translation>
    </message>
    <message>
        <source>Choose your gender</source>
        <translation>Wybierz płeć</translation>
    </message>
    <message>
        <source>Fore clothing use</source>
        <translation>Aby dobrać ubrania</translation>
    </message>
</context>
</TS>
