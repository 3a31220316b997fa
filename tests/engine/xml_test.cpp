/*
 * Checks XmlNode by building small trees and comparing the exact text that write produces. The
 * text is captured in memory by written, so indentation, the place of text, attribute order and
 * escaping are pinned to the byte. Growth, deep copying and attribute lookup are also checked
 * directly on the nodes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/XmlNode.h"

namespace {

std::string written(const XmlNode& node, int depth = 0) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    node.write(stream, depth);
    // open_memstream brings buffer and size up to date only on a flush or close, so this must come
    // before they are read. The buffer is then the caller's to free.
    fclose(stream);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

TEST(XmlNode, WritesTheTreeIndented) {
    XmlNode a;
    a.tag = "a";
    a.addAttribute("x", "1");
    a.addChild("b", "t");
    a.addChild("c", "");
    EXPECT_EQ(written(a), "<a x=\"1\">\n  <b>t</b>\n  <c></c>\n</a>\n");
    // Each level is two spaces, so depth 2 shifts the whole tree right by four.
    EXPECT_EQ(written(a, 2), "    <a x=\"1\">\n      <b>t</b>\n      <c></c>\n    </a>\n");
}

TEST(XmlNode, LeavesAndText) {
    struct Case {
        const char* what;
        XmlNode node;
        const char* expected;
    };
    XmlNode leaf;
    leaf.tag = "c";
    XmlNode withText;
    withText.tag = "a";
    withText.text = "T";
    withText.addChild("b", "");
    XmlNode attributes;
    attributes.tag = "v";
    attributes.addAttribute("name", "one");
    attributes.addAttribute("name", "two");  // both kept, in order
    attributes.text = "0.500000";
    const Case cases[] = {
        {"leaf with empty text", leaf, "<c></c>\n"},
        {"non-leaf with text", withText, "<a>\n  <b></b>\nT\n</a>\n"},
        {"repeated attribute", attributes, "<v name=\"one\" name=\"two\">0.500000</v>\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(written(c.node), c.expected) << c.what;
}

TEST(XmlNode, EscapesOnlyQuotesAndAngleBrackets) {
    XmlNode node;
    node.tag = "attr";
    node.addAttribute("name", "say \"hi\" <now> & then");
    // The ampersand is passed through, so text that already holds &amp; is not escaped a second
    // time.
    node.text = "a<b>c \"d\" &amp;";
    EXPECT_EQ(written(node),
              "<attr name=\"say &quot;hi&quot; &lt;now&gt; & then\">"
              "a&lt;b&gt;c &quot;d&quot; &amp;</attr>\n");
}

TEST(XmlNode, ChildrenGrowAndCopyDeeply) {
    XmlNode root;
    root.tag = "root";
    for (int i = 0; i < 40; i++) {
        XmlNode* child = root.addChild("item", std::to_string(i).c_str());
        child->addAttribute("n", std::to_string(i).c_str());
        child->addChild("leaf", "x");
    }
    ASSERT_EQ(root.children.numThings, 40);
    // Capacity runs ahead of the count while children are added, 64 for 40 here; the copy below
    // gets room for exactly its 40.
    EXPECT_EQ(root.children.maxThings, 64);
    for (int i = 0; i < 40; i++) {
        const XmlNode& child = root.children.theArray[i];
        EXPECT_EQ(std::string(child.text.c_str()), std::to_string(i));
        ASSERT_EQ(child.children.numThings, 1);
        EXPECT_STREQ(child.children.theArray[0].text.c_str(), "x");
        ASSERT_NE(child.findAttribute("n"), nullptr);
    }

    XmlNode copy(root);
    EXPECT_EQ(copy.children.maxThings, 40);
    EXPECT_EQ(written(copy), written(root));
    // Changing a grandchild of the original shows that the copy owns its nodes below the first
    // level too.
    root.children.theArray[3].children.theArray[0].text = "changed";
    EXPECT_STREQ(copy.children.theArray[3].children.theArray[0].text.c_str(), "x");

    XmlNode assigned;
    // This child must be gone after assign; if it were kept, the two texts would differ.
    assigned.addChild("old", "");
    assigned.assign(copy);
    EXPECT_EQ(written(assigned), written(copy));
}

TEST(XmlNode, FindAttributeTakesTheFirst) {
    XmlNode node;
    node.addAttribute("name", "first");
    node.addAttribute("name", "second");
    ASSERT_NE(node.findAttribute("name"), nullptr);
    EXPECT_STREQ(node.findAttribute("name")->c_str(), "first");
    EXPECT_EQ(node.findAttribute("type"), nullptr);
}

}  // namespace
