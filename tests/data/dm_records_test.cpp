// Queries and changes on loaded databases.
#include <gtest/gtest.h>

#include <string>

#include "data/data_manager.h"
#include "data/xml_reader.h"
#include "data_test_env.h"

namespace {

// The tree is built by hand, so no file or reader is involved. After the first changes the node
// holds three attributes in this order: points=40, id=n1 and points=duplicate.
TEST(DataManagerRecords, FindsAndChangesValues) {
    DMDatabase database("x.xml");
    DMArray* array = new DMArray("a", &database);
    database.arrays.Push(array);
    DMNode* node = array->AddNode();
    EXPECT_EQ(node->owner, array);
    EXPECT_EQ(node->id, nullptr);
    node->SetValue("points", "30");
    node->SetValue("points", "40");  // replaces
    node->SetValue(nullptr, "ignored");
    node->SetValue("id", "n1");  // also the node's id
    // AddAttribute appends without looking for the name, unlike SetValue. Lookups return the first
    // match, so the value read below stays 40.
    node->AddAttribute("points", "duplicate");

    EXPECT_EQ(database.FindArray("a"), array);
    EXPECT_EQ(database.FindArray("A"), nullptr);
    EXPECT_EQ(database.FindArray(nullptr), nullptr);
    EXPECT_EQ(array->FindNode("n1"), node);
    EXPECT_EQ(array->FindNode("n2"), nullptr);
    EXPECT_STREQ(array->GetNodeValue("n1", "points"), "40");
    EXPECT_EQ(array->GetNodeValue("n1", "missing"), nullptr);
    EXPECT_EQ(array->GetNodeValue("n2", "points"), nullptr);
    EXPECT_EQ(node->GetValue(nullptr), nullptr);

    // Indexes on both sides of the valid range 0 to 2 give null instead of reading outside the
    // attributes.
    const struct {
        int index;
        const char* name;
    } names[] = {{-1, nullptr}, {0, "points"}, {1, "id"}, {2, "points"}, {3, nullptr}, {1000, nullptr}};
    for (const auto& c : names) {
        SCOPED_TRACE(c.index);
        if (c.name) {
            EXPECT_STREQ(node->GetAttributeName(c.index), c.name);
        } else {
            EXPECT_EQ(node->GetAttributeName(c.index), nullptr);
        }
    }
    EXPECT_EQ(array->GetNode(0), node);
    EXPECT_EQ(array->GetNode(-1), nullptr);
    EXPECT_EQ(array->GetNode(1), nullptr);

    // Setting the id attribute also moves the lookup: the new id is found at once and the old one
    // no longer.
    node->SetValue("id", "renamed");
    EXPECT_EQ(array->FindNode("renamed"), node);
    EXPECT_EQ(array->FindNode("n1"), nullptr);
}

// Loaded nodes keep their strings in the database's pool; every change on them (and a second
// load into the same database) works as on built nodes, with nothing freed twice or leaked.
TEST(DataManagerRecords, LoadedNodesChangeLikeBuiltOnes) {
    const std::string document =
        "<?xml version=\"1.0\"?><root><array id=\"a\"><node id=\"n\" v=\"1\" w=\"2\">text</node>"
        "<node id=\"m\" v=\"3\"/></array></root>";
    DMDatabase database("FromMem");
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        // On the first pass there is nothing to delete; on the second this drops the changed nodes
        // of the first, whose strings are partly loaded and partly set later.
        database.DeleteArrays();
        XMLReader reader;
        ASSERT_TRUE(reader.OpenText(document.data(), int(document.size())) && database.ReadXMLBlocks(&reader));
        DMArray* array = database.FindArray("a");
        ASSERT_NE(array, nullptr);
        DMNode* n = array->FindNode("n");
        DMNode* m = array->FindNode("m");
        ASSERT_TRUE(n && m);
        EXPECT_STREQ(n->GetValue("DATA"), "text");
        // Both nodes share the loaded name "v"; changing one leaves the other.
        EXPECT_EQ(n->attributes[1].name, m->attributes[1].name);
        n->SetValue("v", "changed");
        // Renames the attribute at index 2, which was w: the order is id, v, w, then the text as
        // DATA.
        n->attributes[2].SetName("renamed");
        n->SetValue("id", "n2");
        n->AddAttribute("x", "added");
        EXPECT_STREQ(m->GetValue("v"), "3");
        EXPECT_STREQ(array->GetNodeValue("n2", "v"), "changed");
        EXPECT_STREQ(n->GetValue("renamed"), "2");
        EXPECT_EQ(n->GetValue("w"), nullptr);
        EXPECT_STREQ(n->GetValue("x"), "added");
        // Clears only the id used for lookup. The id attribute stays, hence the empty id next to
        // id=m in the description.
        m->SetId(nullptr);
        EXPECT_EQ(array->FindNode("m"), nullptr);
        EXPECT_EQ(DescribeDatabase(database, true),
                  "array a\n  node n2 id=n2 v=changed renamed=2 DATA=text x=added\n  node  id=m v=3\n");
        // A loaded node grows past its loaded size several times and keeps the order; loaded
        // nodes are deleted like built ones.
        std::string expected = "array a\n  node  id=m v=3";
        for (int i = 0; i < 9; ++i) {
            m->AddAttribute(("k" + std::to_string(i)).c_str(), std::to_string(i).c_str());
            expected += " k" + std::to_string(i) + "=" + std::to_string(i);
        }
        // Removes n, so m becomes the first node. The pointer n must not be used after this.
        array->nodes.DeleteAt(0);
        array->AddNode()->SetValue("id", "built");
        EXPECT_EQ(DescribeDatabase(database, true), expected + "\n  node built id=built\n");
    }
}

TEST(DataManagerRecords, NamesAndHashes) {
    DMDatabase unnamed(nullptr);
    EXPECT_STREQ(unnamed.name, "");
    // Default of the layout: a node with up to five attributes is written on one line, one with
    // six is split.
    EXPECT_EQ(unnamed.attributes_per_line, 5);
    DMAttribute attribute;
    attribute.SetName("points");
    // Null is ignored here and in SetValue, so name, hash and value keep what was set before.
    attribute.SetName(nullptr);
    attribute.SetValue("1");
    attribute.SetValue(nullptr);
    EXPECT_STREQ(attribute.name, "points");
    EXPECT_EQ(attribute.name_hash, BXI_HashString("points"));
    EXPECT_STREQ(attribute.value, "1");
    // The attribute belongs to no node, so the test frees its strings itself.
    attribute.Free();
}

class DataManagerList : public DataTest {};

TEST_F(DataManagerList, FreesAGivenDatabase) {
    PutFixture("prog.xml");
    DMDatabase* first = BXI_GetDatabase("res://prog.xml");
    // Takes the database off the list as well as freeing it: the later request opens the file a
    // second time, and the list ends with one entry.
    BXI_FreeDatabase(first);
    // Null here and an unlisted path in the next call are both accepted, and neither adds an entry
    // to the list.
    BXI_FreeDatabase(nullptr);
    BXI_UnloadDatabase("res://never-listed.xml");
    BXI_GetDatabase("res://prog.xml");
    EXPECT_EQ(system_->OpensOf("/prog.xml"), 2);
    EXPECT_EQ(BXI_GetDatabaseList().Count(), 1);
}

}  // namespace
